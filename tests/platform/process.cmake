vex_test(platform_process_runner_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_runner_test.cpp
  LIBS vex_platform_process
  TIMEOUT 120
)
