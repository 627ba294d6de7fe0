# The harness's deadlines: how slow the machine is taken to be, and the waits
# that grow with it.
vex_test(e2e_harness_deadlines_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/harness_deadlines_test.cpp
  LIBS vex_e2e_harness
)
