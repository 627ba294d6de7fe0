# Text recognition and translation in a capture of the real vexmora binary.
pkg_check_modules(VEX_E2E_OCR_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(e2e_text_recognition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_recognition_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../translation/loopback_tls_server.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../translation/loopback_tls_server.h
  LIBS Qt6::Gui Qt6::DBus Qt6::Network vex_toolbar_actions vex_translation_settings vex_platform_defaults
       vex_test_keyring PkgConfig::VEX_E2E_OCR_XCB
  ENV display
  TIMEOUT 420
)
target_compile_definitions(e2e_text_recognition_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(e2e_text_recognition_test vexmora)
# The resident inherits it: Tesseract's OpenMP workers spin while they wait,
# and one thread leaves the other tests their cores.
set_property(TEST e2e_text_recognition_test APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
# The same under openbox.
add_test(NAME e2e_text_recognition_openbox_test
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:e2e_text_recognition_test>)
set_tests_properties(e2e_text_recognition_openbox_test PROPERTIES TIMEOUT 420 LABELS "display"
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};OMP_THREAD_LIMIT=1;VEX_E2E_WINDOW_MANAGER=openbox")
