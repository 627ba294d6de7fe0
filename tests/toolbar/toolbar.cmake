vex_test(toolbar_action_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbar_action_table_test.cpp
  LIBS vex_toolbar
)
vex_test(toolbar_icons_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbar_icons_test.cpp
  LIBS vex_toolbar
  ENV offscreen
)
vex_test(toolbar_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbar_window_test.cpp
  LIBS vex_toolbar Qt6::Test
  ENV offscreen
  TIMEOUT 120
)
