vex_test(ocr_capture_text_recognition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_text_recognition_test.cpp
  LIBS vex_ocr_capture
)
