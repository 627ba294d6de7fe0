vex_test(capture_overlay_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_state_test.cpp
  LIBS vex_capture_overlay
)

pkg_check_modules(VEX_OVERLAY_TEST_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(capture_overlay_display_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_display_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../../support/x11_key_driver.cpp
  LIBS vex_capture_overlay vex_platform_backend PkgConfig::VEX_OVERLAY_TEST_XCB
  ENV display
  TIMEOUT 90
)

vex_test(capture_overlay_hover_hud_display_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_hover_hud_display_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../../support/x11_key_driver.cpp
  LIBS vex_capture_overlay_hover_hud PkgConfig::VEX_OVERLAY_TEST_XCB
  ENV display
  TIMEOUT 120
)

vex_test(capture_overlay_hover_atspi_display_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_hover_atspi_display_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../../support/x11_key_driver.cpp
  LIBS vex_capture_overlay_hover_hud PkgConfig::VEX_OVERLAY_TEST_XCB
  ENV display
  TIMEOUT 120
)
