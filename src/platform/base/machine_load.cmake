# Waits that grow with the machine's load.
vex_library(vex_platform_machine_load
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_load.cpp
  LIBS Threads::Threads
)
