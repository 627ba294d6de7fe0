# A launch beside session services that never answer, for real: the vexmora
# binary on a private Xvfb and D-Bus session, without a window manager and
# under openbox.
vex_test(e2e_launch_stalled_services_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/launch_stalled_services_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 400
)
