# Text recognition and translation in a capture of the real vexmora binary,
# without a window manager and under openbox.
vex_test(e2e_text_recognition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_recognition_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../translation/loopback_tls_server.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../translation/loopback_tls_server.h
  LIBS vex_e2e_harness Qt6::Network vex_translation_settings vex_test_keyring
  ENV display
  TIMEOUT 840
)
target_compile_definitions(e2e_text_recognition_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_text_recognition_test vex_e2e_text_picture)
# The resident inherits it: Tesseract's OpenMP workers spin while they wait,
# and one thread leaves the other tests their cores.
set_property(TEST e2e_text_recognition_test APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
