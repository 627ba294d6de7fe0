vex_library(vex_platform_a11y_status
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_status.cpp
  LIBS Qt6::DBus vex_platform_session_bus_calls
)
