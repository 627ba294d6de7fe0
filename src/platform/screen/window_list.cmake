pkg_check_modules(VEX_WINDOW_LIST_XCB REQUIRED IMPORTED_TARGET xcb)

# The on-screen window list of the X display, front to back.
vex_library(vex_platform_window_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_list.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../x11/window_list_x11.cpp
  LIBS vex_platform_own_xcb PkgConfig::VEX_WINDOW_LIST_XCB
)
