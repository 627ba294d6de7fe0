# The pin's menu and click-through, taken by a person's clicks and keys, on the real vexmora binary.
pkg_check_modules(VEX_E2E_PIN_MENU_XCB REQUIRED IMPORTED_TARGET xcb xcb-shape)
vex_test(e2e_pin_menu_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_menu_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist PkgConfig::VEX_E2E_PIN_MENU_XCB
  ENV display
  TIMEOUT 600
)
