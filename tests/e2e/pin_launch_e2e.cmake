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
# Entries that run beside each other, each without a window manager and
# under openbox: the cases of the plain start, and the kills on a small disk
# (a start, a kill and a start after it), those before every pin shows and
# those after.
set_property(TEST e2e_pin_launch_test APPEND PROPERTY ENVIRONMENT
  "GTEST_FILTER=*PinLaunch.*/WithoutWindowManager")
vex_test_more_cases(e2e_pin_launch_openbox_test e2e_pin_launch_test FILTER "*PinLaunch.*/UnderOpenbox")
set(_vex_early_kills "*SmallDisk.AKillAtTheKey*:*SmallDisk.AKillOnceAPinShows*")
set(_vex_late_kills "*SmallDisk.AKillOnceEveryPinShows*:*SmallDisk.AKillOnceTheFolderChanged*")
foreach(_vex_kills early late)
  vex_test_more_cases(e2e_pin_launch_${_vex_kills}_kill_test e2e_pin_launch_test
    FILTER "${_vex_${_vex_kills}_kills}-*/UnderOpenbox")
  vex_test_more_cases(e2e_pin_launch_${_vex_kills}_kill_openbox_test e2e_pin_launch_test
    FILTER "${_vex_${_vex_kills}_kills}-*/WithoutWindowManager")
endforeach()
