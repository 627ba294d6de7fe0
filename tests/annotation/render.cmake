vex_test(annotation_render_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_annotation_render
  ENV offscreen
)
