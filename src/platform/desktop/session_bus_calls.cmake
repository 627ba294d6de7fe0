# Blocking session-bus calls that any thread may make, each on a connection
# that no other caller uses meanwhile.
vex_library(vex_platform_session_bus_calls
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_bus_calls.cpp
  LIBS Qt6::DBus
)
