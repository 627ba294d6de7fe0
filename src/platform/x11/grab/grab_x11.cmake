# Reading the X server's screen, handed out by the display backend: the
# grabber (MIT-SHM, then GetImage) with its frozen-screen cover, the
# server-side blend (RENDER) over a window, and the server's account of a
# process's pixmaps (X-Resource).
pkg_check_modules(VEX_SERVER_SIDE_BLEND_XCB REQUIRED IMPORTED_TARGET xcb xcb-render)
vex_library(vex_platform_server_side_blend_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_side_blend_x11.cpp
  LIBS Qt6::Gui PkgConfig::VEX_SERVER_SIDE_BLEND_XCB
)
pkg_check_modules(VEX_SCREEN_GRAB_XCB REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-shape)
vex_library(vex_platform_screen_grab_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_grab_x11.cpp
  LIBS vex_platform_screen_pixels PkgConfig::VEX_SCREEN_GRAB_XCB vex_platform_server_side_blend_x11
       vex_platform_machine_load
)
if(NOT TARGET PkgConfig::VEX_XCB_RES)
  pkg_check_modules(VEX_XCB_RES REQUIRED IMPORTED_TARGET GLOBAL xcb xcb-res)
endif()
vex_library(vex_platform_display_server_memory_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/display_server_memory_x11.cpp
  LIBS PkgConfig::VEX_XCB_RES
)
