vex_library(vex_platform_process
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_runner.cpp
)
