# Pins for real: the vexmora binary on a private Xvfb and D-Bus session,
# without a window manager and under openbox, driven by XTest.
vex_test(e2e_pins_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pins_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 600
)
