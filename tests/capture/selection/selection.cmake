vex_test(capture_selection_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_geometry_test.cpp
  LIBS vex_capture_selection
)
vex_test(capture_selection_shape_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_shape_test.cpp ${CMAKE_CURRENT_LIST_DIR}/selection_pen_path_test.cpp
  LIBS vex_capture_selection
)
vex_test(capture_selection_chrome_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/selection_chrome_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selection_cursor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selection_release_test.cpp
  LIBS vex_capture_selection
)
vex_test(capture_selection_painter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_painter_test.cpp
          ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_capture_selection_painter
  ENV offscreen
)
