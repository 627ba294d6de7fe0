# The settings window, for real: opened from the tray menu, a checkbox and a
# recorded shortcut, without a window manager and under openbox.
vex_test(e2e_settings_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_window_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)
