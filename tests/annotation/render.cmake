vex_test(annotation_render_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_annotation_render
  ENV offscreen
)

vex_test(annotation_text_wrap_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_wrap_test.cpp
  LIBS vex_annotation_render
)
