# The default global hot keys pressed on the real vexmora binary.
pkg_check_modules(VEX_E2E_HOTKEYS_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(e2e_default_hotkeys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/default_hotkeys_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_HOTKEYS_XCB
  ENV display
  TIMEOUT 120
)
target_compile_definitions(e2e_default_hotkeys_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(e2e_default_hotkeys_test vexmora)
