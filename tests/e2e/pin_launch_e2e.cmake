# A start with twenty restored pins: the pin-group hot key pressed the moment
# the start holds it shows every pin, and a logout at that moment keeps every
# pin; showing the restored pins writes none of their files again (a quick
# quit after it, nothing lost to a kill on a disk without room for a second
# copy), and pins on the screen whose folder was deleted are written again; on
# the real vexmora binary without a window manager and under openbox.
vex_test(e2e_pin_launch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_launch_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 900
)
