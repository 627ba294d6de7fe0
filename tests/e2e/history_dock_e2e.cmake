# The history dock and the clipboard history, for real: the vexmora binary on
# a private Xvfb and D-Bus session, without a window manager and under openbox.
pkg_check_modules(VEX_E2E_DOCK_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms)
vex_test(e2e_history_dock_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_dock_e2e_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/x11_test_client.cpp
          ${CMAKE_CURRENT_LIST_DIR}/clipboard_owner.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS Qt6::Gui Qt6::DBus PkgConfig::VEX_E2E_DOCK_XCB
  ENV display
  TIMEOUT 300
)
target_compile_definitions(e2e_history_dock_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(e2e_history_dock_test vexmora)
