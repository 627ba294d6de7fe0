pkg_check_modules(VEX_SCREEN_GRAB_XCB REQUIRED IMPORTED_TARGET xcb xcb-shm xcb-shape)

# Reading screen pixels: the grabber interface with its X11 (MIT-SHM, then
# GetImage) and null implementations, the reused image buffers of large grabs,
# the root-pixel geometry, and grabs by a rectangle in global pixels (also
# on a worker).
vex_library(vex_platform_screen_grab
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../x11/screen_grab_x11.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab_buffers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab_pixels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/global_pixel_grab.cpp
  LIBS Qt6::Gui PkgConfig::VEX_SCREEN_GRAB_XCB vex_platform_base vex_platform_server_side_blend
)
