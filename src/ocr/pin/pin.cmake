vex_library(vex_ocr_pin
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_text_recognition.cpp ${CMAKE_CURRENT_LIST_DIR}/pin_recognizer_preparation.cpp
  LIBS vex_ocr_panel vex_ocr_recognition vex_translation vex_app_text Qt6::Widgets
)
