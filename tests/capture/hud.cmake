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
