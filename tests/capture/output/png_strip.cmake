vex_test(capture_png_strip_encoder_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_strip_encoder_test.cpp
  LIBS vex_png_strip_encoder
)
