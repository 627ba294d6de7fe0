# The whiteboard viewport maths (standard C++ only).
vex_library(vex_annotation_whiteboard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/whiteboard_viewport.cpp
  LIBS vex_annotation_geometry
)

# Hit tests of annotation items: text-like handles and boxes, arrows, polylines, frame parts and rotation rings,
# and the picking of the item under a pointer-down.
vex_library(vex_annotation_hit_testing
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/annotation_hit_testing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_hit_testing_pick.cpp
  LIBS vex_annotation_whiteboard vex_annotation_render vex_annotation_model
)
