vex_test(desktop_tools_logic_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ruler_units_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scale_ruler_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/caliper_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/angle_measure_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/whiteboard_model_test.cpp
  LIBS vex_desktop_tools_logic
)
