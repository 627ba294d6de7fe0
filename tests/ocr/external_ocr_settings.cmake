vex_test(ocr_external_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_ocr_settings_test.cpp
  LIBS vex_ocr_external_settings vex_test_keyring
  ENV display
  TIMEOUT 90
)
