# The Wayland session's launch notice, for real: the vexmora binary on a
# private Xvfb and D-Bus session, without a window manager and under openbox.
vex_test(e2e_wayland_notice_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wayland_notice_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 420
)
