# The harness's load of every core a test may run on.
vex_test(e2e_harness_busy_load_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/harness_busy_load_test.cpp
  LIBS vex_e2e_harness
)
