# The tool windows for real under Xvfb.
vex_test(desktop_tools_views_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_tools_views_test.cpp
  LIBS vex_desktop_tools Qt6::Widgets
  ENV display
  TIMEOUT 180
)
