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
set_property(TEST e2e_ui_language_texts_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*OnADesk*")
# The settings window's texts at scale 2 on a desk of a 1920x1080 monitor with
# a 3840x2160 one at its right, where the window opens on the large one.
vex_test_more_cases(e2e_desk_ui_language_texts_test e2e_ui_language_texts_test TIMEOUT 600
  ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 5760x2160x24"
  FILTER "*OnADesk*")
