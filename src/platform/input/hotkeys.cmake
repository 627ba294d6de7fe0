pkg_check_modules(VEX_HOTKEYS_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xkb)
vex_library(vex_platform_hotkeys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/global_hotkeys_x11.cpp
  LIBS vex_platform_keys vex_platform_raw_keys Qt6::Core PkgConfig::VEX_HOTKEYS_XCB
)

# Which application is in front (the tray records it for the pin command).
vex_library(vex_platform_active_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/active_window_x11.cpp
  LIBS vex_platform_own_xcb Qt6::Core PkgConfig::VEX_HOTKEYS_XCB
)
