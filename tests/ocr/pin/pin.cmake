vex_test(ocr_pin_text_recognition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_text_recognition_test.cpp
  LIBS vex_ocr_pin
  ENV offscreen
  TIMEOUT 600
)
# Tesseract's OpenMP workers spin while they wait; one thread leaves the other tests their cores.
set_property(TEST ocr_pin_text_recognition_test APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
