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
# The same under openbox.
add_test(NAME e2e_default_hotkeys_openbox_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:e2e_default_hotkeys_test>)
set_tests_properties(e2e_default_hotkeys_openbox_test PROPERTIES TIMEOUT 120 LABELS "display"
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;VEX_E2E_WINDOW_MANAGER=openbox;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
