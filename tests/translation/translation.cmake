vex_test(translation_requests_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_requests_test.cpp
  LIBS vex_translation_core vex_translation_settings
)
vex_test(translation_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/translation_settings_test.cpp
  LIBS vex_translation_settings vex_test_keyring
  ENV display
  TIMEOUT 90
)
