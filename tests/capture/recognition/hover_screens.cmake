# Window rectangles mapped per screen on a two-screen desktop with mixed pixel
# ratios (Qt's offscreen platform with a screen configuration file).
vex_test(capture_hover_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hover_screens_test.cpp
  LIBS vex_capture_overlay_hover_hud
  ENV offscreen
)
