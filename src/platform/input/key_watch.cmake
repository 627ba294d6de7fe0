pkg_check_modules(VEX_KEY_WATCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xinput)
vex_library(vex_platform_key_watch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/key_watch_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/key_watch.h
  LIBS vex_platform_keys vex_platform_raw_keys Qt6::Gui PkgConfig::VEX_KEY_WATCH_XCB
)
