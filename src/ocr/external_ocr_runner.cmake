vex_library(vex_ocr_external_runner
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_ocr_runner.cpp
  LIBS vex_ocr_external_core vex_ocr_text_items vex_platform_process vex_platform_base Qt6::Gui Qt6::Network
)
