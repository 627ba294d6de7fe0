vex_test(platform_screen_grab_pixels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_grab_pixels_test.cpp
  LIBS vex_platform_screen_grab vex_platform_window_list
)
vex_test(platform_screen_grab_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_grab_geometry_test.cpp
  LIBS vex_platform_screen_grab vex_platform_window_list
)
pkg_check_modules(VEX_TEST_RANDR REQUIRED IMPORTED_TARGET xcb-randr)
vex_test(platform_screen_grab_x11_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_grab_x11_test.cpp
  LIBS vex_platform_screen_grab vex_platform_window_list vex_platform_display_server_memory_x11
       PkgConfig::VEX_TEST_RANDR
  ENV display
  TIMEOUT 60
)
vex_test(platform_screen_grab_buffers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_grab_buffers_test.cpp
  LIBS vex_platform_screen_grab vex_platform_window_list
)
vex_test(platform_server_side_blend_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_side_blend_test.cpp
  LIBS vex_platform_backend vex_platform_screen_grab
  ENV display
  TIMEOUT 60
)
vex_test(platform_global_pixel_grab_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/global_pixel_grab_test.cpp
  LIBS vex_platform_screen_grab Qt6::Widgets
  ENV display
  TIMEOUT 60
)
