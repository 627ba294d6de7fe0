# The ruler, the caliper and the angle measure opened by their default hot
# keys on the real vexmora binary, found on the screen and closed with Esc.
pkg_check_modules(VEX_E2E_TOOLS_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(e2e_desktop_tools_hotkeys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_tools_hotkeys_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_TOOLS_XCB
  ENV display
  TIMEOUT 180
)
target_compile_definitions(e2e_desktop_tools_hotkeys_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(e2e_desktop_tools_hotkeys_test vexmora)
# The same under openbox.
add_test(NAME e2e_desktop_tools_hotkeys_openbox_test
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:e2e_desktop_tools_hotkeys_test>)
set_tests_properties(e2e_desktop_tools_hotkeys_openbox_test PROPERTIES TIMEOUT 180 LABELS "display"
  ENVIRONMENT "QT_QPA_PLATFORM=xcb;VEX_E2E_WINDOW_MANAGER=openbox;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
