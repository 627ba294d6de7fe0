# The settings window, for real: opened from the tray menu, a checkbox and a
# recorded shortcut, without a window manager and under openbox.
vex_test(e2e_settings_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_window_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)

# The first-launch window on a desk of one and of two monitors of different
# sizes (RandR monitors on one wide Xvfb screen).
vex_test(e2e_settings_window_placement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_window_placement_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
set_property(TEST e2e_settings_window_placement_test APPEND PROPERTY ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 5760x2160x24")
set_property(TEST e2e_settings_window_placement_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*EveryTab*")
# Every tab's height on the same desks, in an entry of its own.
vex_test_more_cases(e2e_settings_tab_heights_test e2e_settings_window_placement_test TIMEOUT 600
  FILTER "*EveryTab*")

# The window on a monitor too low for it: whole, its pages scrolling.
vex_test(e2e_settings_small_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_small_screen_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
set_property(TEST e2e_settings_small_screen_test APPEND PROPERTY ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 1280x720x24")
