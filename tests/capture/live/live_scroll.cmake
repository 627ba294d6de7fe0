vex_test(capture_scroll_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scroll_capture_rules_test.cpp
  LIBS vex_capture_scroll_rules
)

vex_test(capture_scroll_finish_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scroll_capture_finish_test.cpp
  LIBS vex_capture_scroll
  ENV offscreen
  TIMEOUT 120
)
