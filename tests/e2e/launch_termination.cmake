# A SIGTERM at every moment of the launch, for real: the vexmora binary on a
# private Xvfb and D-Bus session, without a window manager and under openbox,
# idle and with every core busy.
vex_test(e2e_launch_termination_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/launch_termination_test.cpp
  LIBS vex_e2e_harness vex_pins_manifest
  ENV display
  TIMEOUT 600
)
# The case with every core busy runs alone; the other beside other tests.
set_property(TEST e2e_launch_termination_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*WithEveryCoreBusy*")
vex_test_more_cases(e2e_launch_termination_busy_test e2e_launch_termination_test FILTER "*WithEveryCoreBusy*")
