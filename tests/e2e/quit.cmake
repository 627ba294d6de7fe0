# Quitting right after a copy, for real: the vexmora binary on a private Xvfb
# and D-Bus session, without a window manager and under openbox.
vex_test(e2e_quit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quit_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)
