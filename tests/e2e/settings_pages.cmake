# The settings window's Translation tab and sticker page, for real: opened
# from the tray menu, without a window manager and under openbox.
pkg_check_modules(VEX_E2E_SETTINGS_PAGES_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(e2e_settings_pages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_pages_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_SETTINGS_PAGES_XCB vex_platform_defaults vex_translation_settings
       vex_test_keyring
  ENV display
  TIMEOUT 300
)
target_compile_definitions(e2e_settings_pages_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(e2e_settings_pages_test vexmora)
