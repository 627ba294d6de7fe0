vex_test(capture_grab_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grab_geometry_test.cpp
  LIBS vex_capture_grab
)
pkg_check_modules(VEX_GRAB_TEST_XCB REQUIRED IMPORTED_TARGET xcb)
vex_test(capture_grab_screen_capture_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grab_screen_capture_test.cpp
  LIBS vex_capture_grab PkgConfig::VEX_GRAB_TEST_XCB
  ENV display
  TIMEOUT 60
)
vex_test(capture_hdr_tone_curve_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hdr_tone_curve_test.cpp
  LIBS vex_capture_hdr
)
vex_test(capture_hdr_conversion_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hdr_conversion_test.cpp
  LIBS vex_capture_hdr
)
vex_test(capture_grab_mixed_scale_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/grab_mixed_scale_test.cpp
  LIBS vex_capture_grab
  ENV offscreen
)
