vex_test(capture_hud_layout_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_layout_test.cpp
  LIBS vex_capture_hud
)
vex_test(capture_hud_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_window_test.cpp
  LIBS vex_capture_hud
  ENV offscreen
  TIMEOUT 120
)
vex_test(capture_hud_display_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hud_display_test.cpp
  LIBS vex_capture_hud vex_capture_grab PkgConfig::VEX_GRAB_TEST_XCB
  ENV display
  TIMEOUT 60
)
vex_test(capture_hint_placement_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hint_placement_test.cpp
  LIBS vex_capture_hint_placement
)
