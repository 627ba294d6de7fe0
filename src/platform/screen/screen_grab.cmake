# Reading screen pixels: the reused image buffers of large grabs, the pixel
# conversions and the global-pixel geometry (plain parts); and the process's
# grabber (the display backend's) with grabs by a rectangle of the desktop
# (also on a worker).
vex_library(vex_platform_screen_pixels
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab_buffers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab_pixels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab_geometry.cpp
  LIBS Qt6::Gui vex_platform_base
)
vex_library(vex_platform_screen_grab
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_grab.cpp
    ${CMAKE_CURRENT_LIST_DIR}/global_pixel_grab.cpp
  LIBS vex_platform_screen_pixels vex_platform_backend
)
