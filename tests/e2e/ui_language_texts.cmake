# Texts in the user's language as they show on the screen, on the real
# vexmora binary without a window manager and under openbox, in Chinese and
# in English: each text's ink measured against the text drawn in its font.
vex_test(e2e_ui_language_texts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_language_texts_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_ui_language_texts_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_ui_language_texts_test vex_e2e_text_picture)
# The resident inherits it: Tesseract's OpenMP workers spin while they wait,
# and one thread leaves the other tests their cores.
set_property(TEST e2e_ui_language_texts_test APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
