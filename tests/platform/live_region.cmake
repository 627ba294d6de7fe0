pkg_check_modules(VEX_LIVE_REGION_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(platform_live_region_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/live_region_test.cpp
          ${CMAKE_SOURCE_DIR}/tests/e2e/x11_test_client.cpp
  LIBS vex_platform_backend Qt6::Widgets PkgConfig::VEX_LIVE_REGION_TEST_XCB
  ENV display
  TIMEOUT 120
)
