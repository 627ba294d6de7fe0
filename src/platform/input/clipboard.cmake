pkg_check_modules(VEX_CLIPBOARD_XCB REQUIRED IMPORTED_TARGET xcb xcb-xfixes)
vex_library(vex_platform_clipboard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/clipboard_change_count_x11.cpp
  LIBS PkgConfig::VEX_CLIPBOARD_XCB Qt6::Gui
)
