vex_test(capture_element_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/element_rules_test.cpp
  LIBS vex_capture_elements
)
vex_test(capture_hover_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hover_rules_test.cpp
  LIBS vex_capture_elements
)
vex_test(capture_element_recognizer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/element_recognizer_test.cpp
  LIBS vex_capture_elements Qt6::Core
)
vex_test(capture_hover_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hover_state_test.cpp
  LIBS vex_capture_elements
)
vex_test(capture_element_recognizer_atspi_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/element_recognizer_atspi_test.cpp
  LIBS vex_capture_elements vex_platform_atspi Qt6::Widgets
  ENV display
  TIMEOUT 90
)
# The library keeps one bus connection a process: the case that watches the
# main loop's context starts from a process whose library has not met a bus.
set_property(TEST capture_element_recognizer_atspi_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*BusMessages*")
vex_test_more_cases(capture_element_recognizer_atspi_race_test capture_element_recognizer_atspi_test
  FILTER "*BusMessages*")
