vex_test(capture_long_image_stitcher_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/long_image_stitcher_test.cpp
  LIBS vex_capture_stitcher
)
vex_test(capture_frame_stitch_search_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_stitch_search_test.cpp
  LIBS vex_capture_stitcher
)
vex_test(capture_repeating_content_stitch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/repeating_content_stitch_test.cpp
  LIBS vex_capture_stitcher
)
vex_test(capture_line_list_stitch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_list_stitch_test.cpp
  LIBS vex_capture_stitcher
)
vex_test(capture_scroll_simulation_stitch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scroll_simulation_stitch_test.cpp
  LIBS vex_capture_stitcher
)
