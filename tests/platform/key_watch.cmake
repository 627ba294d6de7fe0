pkg_check_modules(VEX_KEY_WATCH_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xtest)
vex_test(platform_key_watch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_watch_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS vex_platform_backend vex_platform_pin_window Qt6::Widgets PkgConfig::VEX_KEY_WATCH_TEST_XCB
  ENV display
)
