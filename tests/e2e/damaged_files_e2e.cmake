# Damaged pin and history files at start, the clipboard history's view of our
# own copies and the pin folder's privacy, for real: the vexmora binary on a
# private Xvfb and D-Bus session, without a window manager and under openbox.
vex_test(e2e_damaged_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/damaged_files_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 900
)
# Pins whose record or files are damaged, and pins parked by a quit on a full
# data disk, come back without losing a file, on the real vexmora binary
# without a window manager and under openbox.
vex_test(e2e_pin_files_kept_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_files_kept_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 1200
)
# A start with many large pins answers its hot key while the pins' files are
# still checked, and tells what the checks find once they end, on the real
# vexmora binary without a window manager and under openbox.
vex_test(e2e_pin_start_checks_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_start_checks_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 900
)
