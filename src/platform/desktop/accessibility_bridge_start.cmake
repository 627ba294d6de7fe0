# Qt's accessibility bridge made once the bus launcher is known to answer.
vex_library(vex_platform_a11y_bridge_start
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_bridge_start.cpp
  LIBS Qt6::Gui Qt6::DBus vex_platform_a11y_status vex_platform_session_bus_calls
)
