vex_test(history_dock_layout_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dock_layout_test.cpp
  LIBS vex_history_dock_layout
)
vex_test(history_dock_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_dock_test.cpp
  LIBS vex_history_dock vex_history vex_platform_defaults Qt6::Widgets
  ENV offscreen
  TIMEOUT 120
)
