pkg_check_modules(VEX_WINDOWS_LEAVE_SCREEN_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
vex_test(platform_windows_leave_screen_x11_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_leave_screen_x11_test.cpp
  LIBS vex_platform_backend Qt6::Widgets PkgConfig::VEX_WINDOWS_LEAVE_SCREEN_TEST_XCB
  ENV display
)
