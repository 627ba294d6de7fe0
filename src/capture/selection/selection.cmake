# Selection geometry of a capture: shapes and paths, pen path, chrome geometry,
# cursor choice and release routing (plain logic over the selection state).
vex_library(vex_capture_selection
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/selection_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selection_shape.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pen_path_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selection_chrome.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selection_cursor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selection_release.cpp
  LIBS vex_annotation_whiteboard vex_annotation_hit_testing vex_annotation_geometry
)

# Qt drawing of the chrome and the size readout.
vex_library(vex_capture_selection_painter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_chrome_painter.cpp
  LIBS vex_capture_selection vex_annotation_render vex_app_text Qt6::Gui
)
