# Pins for real: the vexmora binary on a private Xvfb and D-Bus session,
# without a window manager and under openbox, driven by XTest.
pkg_check_modules(VEX_E2E_PINS_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(e2e_pins_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pins_e2e_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_PINS_XCB vex_platform_plist
  ENV display
  TIMEOUT 240
)
target_compile_definitions(e2e_pins_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(e2e_pins_test vexmora)
