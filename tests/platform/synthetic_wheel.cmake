pkg_check_modules(VEX_SYNTHETIC_WHEEL_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest)
vex_test(platform_synthetic_wheel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/synthetic_wheel_test.cpp
          ${CMAKE_SOURCE_DIR}/tests/e2e/x11_test_client.cpp
          ${CMAKE_SOURCE_DIR}/tests/e2e/scrolling_document_window.cpp
  LIBS vex_platform_synthetic_wheel Qt6::Gui PkgConfig::VEX_SYNTHETIC_WHEEL_TEST_XCB
  ENV display
  TIMEOUT 120
)
