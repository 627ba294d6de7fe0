pkg_check_modules(VEX_SCREEN_GRAB_XCB REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-shape)

# Reading screen pixels: the reused image buffers of large grabs, the pixel
# conversions and the root-pixel geometry (plain parts); the X11 grabber
# (MIT-SHM, then GetImage), handed out by the display backend; and the
# process's grabber with grabs by a rectangle in global pixels (also on a
# worker).
vex_library(vex_platform_screen_pixels
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab_buffers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab_pixels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab_geometry.cpp
  LIBS Qt6::Gui vex_platform_base
)
vex_library(vex_platform_screen_grab_x11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/screen_grab_x11.cpp
  LIBS vex_platform_screen_pixels PkgConfig::VEX_SCREEN_GRAB_XCB vex_platform_server_side_blend
)
vex_library(vex_platform_screen_grab
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab.cpp
    ${CMAKE_CURRENT_LIST_DIR}/global_pixel_grab.cpp
  LIBS vex_platform_screen_pixels vex_platform_backend
)
