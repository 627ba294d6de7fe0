# The settings window, for real: opened from the tray menu, a checkbox and a
# recorded shortcut, without a window manager and under openbox.
pkg_check_modules(VEX_E2E_SETTINGS_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(e2e_settings_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_window_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_SETTINGS_XCB vex_platform_defaults
  ENV display
  TIMEOUT 240
)
target_compile_definitions(e2e_settings_window_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(e2e_settings_window_test vexmora)
