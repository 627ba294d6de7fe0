# Capture windows on a two-screen desktop with mixed pixel ratios (Qt's
# offscreen platform with a screen configuration file, set by the test itself).
vex_test(capture_overlay_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/overlay_screens_test.cpp
  LIBS vex_capture_overlay
  ENV offscreen
)
