vex_test(ocr_external_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json_reader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/external_ocr_configuration_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/external_ocr_answer_reader_test.cpp
  LIBS vex_ocr_external_core
)
