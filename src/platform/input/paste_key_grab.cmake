# Ctrl+V taken over for smart paste.
pkg_check_modules(VEX_PASTE_GRAB_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms xcb-xinput)
vex_library(vex_platform_paste_key_grab
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/paste_key_grab_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/paste_key_presses.cpp
          ${CMAKE_CURRENT_LIST_DIR}/paste_key_presses.h
          ${CMAKE_CURRENT_LIST_DIR}/paste_key_grab.h
  LIBS Qt6::Core PkgConfig::VEX_PASTE_GRAB_XCB vex_platform_selection_reader vex_platform_clipboard vex_platform_base
)
