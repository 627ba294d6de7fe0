# A global hot key held down on the real vexmora binary: one press, one start.
vex_test(e2e_held_hotkey_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/held_hotkey_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 240
)
