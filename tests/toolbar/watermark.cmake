vex_test(toolbar_watermark_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/watermark_settings_test.cpp
  LIBS vex_toolbar_watermark
  ENV offscreen
)
