vex_test(ocr_system_recognition_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_recognition_test.cpp
  LIBS vex_ocr_recognition
  ENV offscreen
  TIMEOUT 180
)
# Tesseract's OpenMP workers spin while they wait; on a shared or small CI
# machine one thread finishes sooner and leaves the other tests their cores.
set_property(TEST ocr_system_recognition_test APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
