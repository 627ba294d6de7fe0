vex_library(vex_ocr_capture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_text_recognition.cpp
  LIBS vex_ocr_panel vex_ocr_recognition vex_translation vex_capture_overlay vex_toolbar vex_capture_output vex_app_text Qt6::Widgets
)
