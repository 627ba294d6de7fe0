pkg_check_modules(VEX_SERVER_SIDE_BLEND_XCB REQUIRED IMPORTED_TARGET xcb xcb-render)

# A translucent colour blended over a window by the X server itself (the first
# frame of a full-screen window, before the toolkit's backing store is filled).
vex_library(vex_platform_server_side_blend
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/server_side_blend_x11.cpp
  LIBS Qt6::Gui PkgConfig::VEX_SERVER_SIDE_BLEND_XCB
)
