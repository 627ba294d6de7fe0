if(NOT TARGET PkgConfig::VEX_HOTKEYS_TEST_XCB)
  pkg_check_modules(VEX_HOTKEYS_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xtest)
endif()
vex_test(platform_paste_key_grab_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paste_key_grab_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS vex_platform_backend Qt6::Core PkgConfig::VEX_HOTKEYS_TEST_XCB
  ENV display
  TIMEOUT 60
)
vex_test(platform_paste_key_presses_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paste_key_presses_test.cpp
  LIBS vex_platform_paste_key_grab
)
