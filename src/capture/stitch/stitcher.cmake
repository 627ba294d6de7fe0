# The frame stitcher of the scrolling capture: plain C++, no Qt.
vex_library(vex_capture_stitcher
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/long_image_stitcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/long_image_stitcher_buffer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_stitch_analysis.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_stitch_overlays.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_stitch_search.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_stitch_kernels.cpp
)
