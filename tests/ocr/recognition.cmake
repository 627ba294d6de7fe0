vex_test(ocr_system_recognition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_recognition_test.cpp
  LIBS vex_ocr_recognition
  ENV offscreen
  TIMEOUT 180
)
