# A start with twenty restored pins: the pin-group hot key pressed the moment
# the start holds it shows every pin, and a logout at that moment keeps every
# pin, on the real vexmora binary without a window manager and under openbox.
vex_test(e2e_pin_launch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_launch_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 900
)
