# A pin zoomed by the wheel and folded into a thumbnail, on the real vexmora binary.
vex_test(e2e_pin_zoom_thumbnail_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_zoom_thumbnail_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)
