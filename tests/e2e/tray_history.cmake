# The tray's history items, for real: the vexmora binary on a private Xvfb and
# D-Bus session, without a window manager and under openbox.
vex_test(e2e_tray_history_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tray_history_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 400
)
