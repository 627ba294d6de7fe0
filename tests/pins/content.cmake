vex_test(pins_text_classification_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_classification_test.cpp
  LIBS vex_pins_content
)
