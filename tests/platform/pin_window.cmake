pkg_check_modules(VEX_PIN_WINDOW_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
vex_test(platform_pin_window_x11_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_window_x11_test.cpp
  LIBS vex_platform_backend Qt6::Widgets PkgConfig::VEX_PIN_WINDOW_TEST_XCB
  ENV display
)
