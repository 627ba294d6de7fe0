# Plain geometry and pixel engines of the annotation editor (standard C++ only).
vex_library(vex_annotation_geometry
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/vector_path.cpp
    ${CMAKE_CURRENT_LIST_DIR}/polyline_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mosaic_pixels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/smart_removal_engine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/smart_removal_results.cpp
)
