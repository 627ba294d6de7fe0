vex_test(toolbar_action_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbar_action_table_test.cpp
  LIBS vex_toolbar
)
