if(NOT TARGET PkgConfig::VEX_HOTKEYS_TEST_XCB)
  pkg_check_modules(VEX_HOTKEYS_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xtest)
endif()
vex_test(platform_global_hotkeys_x11_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/global_hotkeys_x11_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS vex_platform_hotkeys PkgConfig::VEX_HOTKEYS_TEST_XCB
  ENV display
  TIMEOUT 60
)

vex_test(platform_active_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/active_window_test.cpp
  LIBS vex_platform_backend PkgConfig::VEX_HOTKEYS_TEST_XCB
  ENV display
  TIMEOUT 30
)
