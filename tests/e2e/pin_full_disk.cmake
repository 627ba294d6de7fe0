# A pin made while its folder's disk is full, written once there is room, on the real vexmora binary.
vex_test(e2e_pin_full_disk_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_full_disk_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 600
)
