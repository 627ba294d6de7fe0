vex_test(platform_window_stacking_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_stacking_test.cpp
  LIBS vex_platform_window_stacking
  ENV display
  TIMEOUT 120
)

pkg_check_modules(VEX_WINDOW_ROLE_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
vex_test(platform_window_role_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_role_test.cpp
  LIBS vex_platform_window_stacking Qt6::Widgets PkgConfig::VEX_WINDOW_ROLE_TEST_XCB
  ENV display
  TIMEOUT 120
)

vex_test(platform_window_state_keeper_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_state_keeper_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS vex_platform_window_state Qt6::Widgets
  ENV offscreen
)
