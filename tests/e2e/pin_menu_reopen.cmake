# The pin's menu opens on the first right-click after a key closed it, on the real vexmora binary.
vex_test(e2e_pin_menu_reopen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_menu_reopen_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
