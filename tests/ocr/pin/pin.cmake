vex_test(ocr_pin_text_recognition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_text_recognition_test.cpp
  LIBS vex_ocr_pin
  ENV offscreen
  TIMEOUT 180
)
