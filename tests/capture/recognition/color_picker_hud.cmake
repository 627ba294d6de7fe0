vex_test(capture_color_hud_logic_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/color_picker_hud_logic_test.cpp
  LIBS vex_capture_color_hud_logic
)
vex_test(capture_color_hud_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/color_picker_hud_window_test.cpp
  LIBS vex_capture_color_hud
  ENV offscreen
  TIMEOUT 60
)
