vex_library(vex_ocr_text_items
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_text_items.cpp
  LIBS vex_platform_plist Qt6::Core
)
