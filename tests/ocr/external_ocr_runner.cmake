vex_test(ocr_external_runner_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_ocr_runner_test.cpp
  LIBS vex_ocr_external_runner
  TIMEOUT 120
)
