# The default global hot keys pressed on the real vexmora binary.
vex_test(e2e_default_hotkeys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/default_hotkeys_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 240
)
