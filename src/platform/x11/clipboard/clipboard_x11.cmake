# The clipboard on the X server, handed out by the display backend: the
# owner-change counter (XFIXES) and the reader on a connection of its own (the
# clipboard history's worker).
pkg_check_modules(VEX_CLIPBOARD_XCB REQUIRED IMPORTED_TARGET xcb xcb-xfixes)
vex_library(vex_platform_clipboard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_change_count_x11.cpp
  LIBS PkgConfig::VEX_CLIPBOARD_XCB Qt6::Gui
)
if(NOT TARGET PkgConfig::VEX_OWN_XCB)
  pkg_check_modules(VEX_OWN_XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)
endif()
vex_library(vex_platform_selection_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_reader_x11.cpp
  LIBS Qt6::Core PkgConfig::VEX_OWN_XCB
)
