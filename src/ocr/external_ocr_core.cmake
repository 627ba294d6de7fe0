# Plain parts of external OCR: configuration checks and the answer reader.
vex_library(vex_ocr_external_core
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/json_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/external_ocr_configuration.cpp
    ${CMAKE_CURRENT_LIST_DIR}/external_ocr_answer_reader.cpp
)
