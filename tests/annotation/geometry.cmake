vex_test(annotation_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry_test.cpp
  LIBS vex_annotation_geometry
)
