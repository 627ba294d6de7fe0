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
