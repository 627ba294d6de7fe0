# Our windows on the X server, handed out by the display backend: their
# window-manager states, their stacking, their shapes (the live region), the
# pins' and the desktop tools' requests, and the list of everyone's windows.
if(NOT TARGET PkgConfig::VEX_OWN_XCB)
  pkg_check_modules(VEX_OWN_XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)
endif()
vex_library(vex_platform_window_state_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_state_x11.cpp
  LIBS vex_platform_toolkit_x11 Qt6::Gui
)
vex_library(vex_platform_window_stacking_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_stacking_x11.cpp
  LIBS vex_platform_window_stacking_order vex_platform_toolkit_x11 Qt6::Widgets PkgConfig::VEX_OWN_XCB
)
pkg_check_modules(VEX_WINDOW_SHAPE_XCB REQUIRED IMPORTED_TARGET xcb-shape)
vex_library(vex_platform_live_region
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/live_region_x11.cpp
  LIBS vex_platform_live_region_geometry Qt6::Gui PkgConfig::VEX_OWN_XCB PkgConfig::VEX_WINDOW_SHAPE_XCB
)
vex_library(vex_platform_pin_window_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_window_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/primary_button_hold_x11.cpp
  LIBS vex_platform_toolkit_x11 vex_platform_raw_keys Qt6::Gui PkgConfig::VEX_OWN_XCB PkgConfig::VEX_WINDOW_SHAPE_XCB
)
vex_library(vex_platform_desktop_tool_window_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_tool_window_x11.cpp
  LIBS vex_platform_own_xcb Qt6::Gui
)
# The on-screen window list of the X display, front to back.
vex_library(vex_platform_window_list_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_list_x11.cpp
  LIBS vex_platform_window_list vex_platform_own_xcb PkgConfig::VEX_OWN_XCB
)
