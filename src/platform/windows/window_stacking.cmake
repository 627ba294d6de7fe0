pkg_check_modules(VEX_WINDOW_STACKING_XCB REQUIRED IMPORTED_TARGET xcb)

# The order of our windows shown during a capture: the plain order by level,
# and the service that applies it on the X server after every show and raise;
# the role a window is given when it is made.
vex_library(vex_platform_window_stacking_order
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_stacking_order.cpp
)
# The window-manager states our managed windows keep across hides.
vex_library(vex_platform_window_state
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_state.cpp
  LIBS vex_platform_backend Qt6::Widgets
)
vex_library(vex_platform_window_state_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/window_state_x11.cpp
  LIBS vex_platform_toolkit_x11 Qt6::Gui
)
# The X11 side, handed out by the display backend.
vex_library(vex_platform_window_stacking_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/window_stacking_x11.cpp
  LIBS vex_platform_window_stacking_order vex_platform_toolkit_x11 Qt6::Widgets PkgConfig::VEX_WINDOW_STACKING_XCB
)
vex_library(vex_platform_window_stacking
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_stacking.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_role.cpp
  LIBS vex_platform_window_stacking_order vex_platform_window_state vex_platform_backend vex_platform_window_stacking_x11
       Qt6::Widgets
)
