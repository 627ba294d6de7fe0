# The pin's menu, taken by a person's clicks and keys, on the real vexmora binary.
vex_test(e2e_pin_menu_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_menu_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 600
)
