vex_test(annotation_hit_testing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hit_testing_test.cpp ${CMAKE_CURRENT_LIST_DIR}/hit_testing_pick_test.cpp
  LIBS vex_annotation_hit_testing
)
vex_test(annotation_whiteboard_viewport_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hit_testing_whiteboard_viewport_test.cpp
  LIBS vex_annotation_whiteboard
)
