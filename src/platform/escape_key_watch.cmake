pkg_check_modules(VEX_ESCAPE_WATCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xinput)
vex_library(vex_platform_escape_watch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/escape_key_watch_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/escape_key_watch.h
  LIBS vex_platform_keys vex_platform_raw_keys Qt6::Gui PkgConfig::VEX_ESCAPE_WATCH_XCB
)
