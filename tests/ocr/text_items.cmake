vex_test(ocr_text_items_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_text_items_test.cpp
  LIBS vex_ocr_text_items
)
