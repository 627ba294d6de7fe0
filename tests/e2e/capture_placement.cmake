# A capture's own windows on one 1280x720 monitor, at scale 1 and 2 (where one
# row of the toolbar's buttons is wider than the monitor).
vex_test(e2e_small_monitor_capture_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/small_monitor_capture_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
set_property(TEST e2e_small_monitor_capture_test APPEND PROPERTY ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 1280x720x24")
