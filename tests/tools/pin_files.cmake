vex_test(tools_pin_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_files_test.cpp
  LIBS vex_tools_pin_files_arguments Qt6::Core
)
