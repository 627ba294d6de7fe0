vex_test(annotation_editor_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_test.cpp ${CMAKE_CURRENT_LIST_DIR}/gui_test_environment.cpp
  LIBS vex_annotation_editor
  ENV offscreen
)
