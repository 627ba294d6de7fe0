# A global hot key held down on the real vexmora binary: one press, one start.
vex_test(e2e_held_hotkey_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/held_hotkey_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 240
)
# The test sets the display's key repeat rate itself (XKB).
pkg_check_modules(VEX_HELD_HOTKEY_XKB REQUIRED IMPORTED_TARGET xcb-xkb)
target_link_libraries(e2e_held_hotkey_test PUBLIC PkgConfig::VEX_HELD_HOTKEY_XKB)
