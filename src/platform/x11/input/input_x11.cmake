# Keys and the pointer on the X server, handed out by the display backend:
# raw key events (XInput 2), global hot keys, the key watch, early keys, the
# early pointer, the paste-key grab, the keyboard layout (XKB), posted wheel
# notches and the application in front.
pkg_check_modules(VEX_RAW_KEYS_XCB REQUIRED IMPORTED_TARGET xcb xcb-xinput)
vex_library(vex_platform_raw_keys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/raw_key_connection_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/raw_key_connection_x11.h
  LIBS PkgConfig::VEX_RAW_KEYS_XCB
)
# The user's layout as the X server has it (XKB over the X connection).
if(NOT TARGET PkgConfig::VEX_XKB)
  pkg_check_modules(VEX_XKB REQUIRED IMPORTED_TARGET GLOBAL xkbcommon xkbcommon-x11 xcb xcb-xkb)
endif()
vex_library(vex_platform_keyboard_layout_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyboard_layout_x11.cpp
  LIBS vex_platform_keys Qt6::Gui PkgConfig::VEX_XKB
)
pkg_check_modules(VEX_HOTKEYS_XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xkb)
vex_library(vex_platform_hotkeys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/global_hotkeys_x11.cpp
  LIBS vex_platform_keys vex_platform_raw_keys Qt6::Core PkgConfig::VEX_HOTKEYS_XCB
)
# Which application is in front (the tray records it for the pin command).
vex_library(vex_platform_active_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/active_window_x11.cpp
  LIBS vex_platform_own_xcb Qt6::Core PkgConfig::VEX_HOTKEYS_XCB
)
pkg_check_modules(VEX_KEY_WATCH_XCB REQUIRED IMPORTED_TARGET xcb xcb-xinput)
vex_library(vex_platform_key_watch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_watch_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../../input/key_watch.h
  LIBS vex_platform_keys vex_platform_keyboard_layout_x11 vex_platform_raw_keys Qt6::Gui PkgConfig::VEX_KEY_WATCH_XCB
)
pkg_check_modules(VEX_EARLY_KEYS_XCB REQUIRED IMPORTED_TARGET xcb)
# The grab on the root window that keeps input for a capture while it gets
# ready, shared by the early keys and the early pointer.
vex_library(vex_platform_root_hold
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/root_hold_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/root_hold_x11.h
  LIBS vex_platform_toolkit_x11 Qt6::Gui PkgConfig::VEX_EARLY_KEYS_XCB
)
# Keys typed while a capture gets ready, kept for it.
vex_library(vex_platform_early_keys
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/early_keys_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../../input/early_keys.h
  LIBS vex_platform_root_hold vex_platform_toolkit_x11 Qt6::Gui PkgConfig::VEX_EARLY_KEYS_XCB
)
# Presses and drags made while a capture gets ready, kept for it.
vex_library(vex_platform_early_pointer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/early_pointer_x11.cpp
  LIBS vex_platform_early_pointer_routing vex_platform_root_hold vex_platform_toolkit_x11 Qt6::Gui
       PkgConfig::VEX_EARLY_KEYS_XCB
)
# Ctrl+V taken over for smart paste.
pkg_check_modules(VEX_PASTE_GRAB_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-keysyms xcb-xinput)
vex_library(vex_platform_paste_key_grab
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paste_key_grab_x11.cpp
  LIBS vex_platform_paste_key_presses Qt6::Core PkgConfig::VEX_PASTE_GRAB_XCB vex_platform_selection_reader
       vex_platform_clipboard vex_platform_base
)
pkg_check_modules(VEX_SYNTHETIC_WHEEL_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-xinput)
# Wheel notches posted through XTest, and the forward-only wheel guard of a
# manual scrolling capture (an XInput 2 synchronous grab on its own thread).
vex_library(vex_platform_synthetic_wheel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/synthetic_wheel_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../../input/synthetic_wheel.h
  LIBS vex_platform_own_xcb PkgConfig::VEX_SYNTHETIC_WHEEL_XCB Threads::Threads
)
