vex_library(vex_ocr_recognition
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_recognition.cpp
  LIBS vex_ocr_external_runner vex_ocr_external_settings vex_platform_tesseract vex_platform_base Qt6::Gui
)
