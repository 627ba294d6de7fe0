# The ruler, the caliper and the angle measure opened by their default hot
# keys on the real vexmora binary, found on the screen and closed with Esc.
vex_test(e2e_desktop_tools_hotkeys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_tools_hotkeys_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 360
)
