# The desktop tools' full-screen panel on the display server.
vex_library(vex_platform_desktop_tool_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/desktop_tool_window_x11.cpp
  LIBS vex_platform_own_xcb Qt6::Gui
)
