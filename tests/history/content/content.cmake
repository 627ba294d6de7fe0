vex_test(history_text_classification_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_classification_test.cpp
  LIBS vex_history_content
)
vex_test(history_pin_content_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_content_test.cpp
  LIBS vex_history_content vex_platform_plist
)
