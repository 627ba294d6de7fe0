# The renderer: shapes, texts, badges, stickers, mosaic, smart removal, watermark and spotlight.
vex_library(vex_annotation_render
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/vector_path_painter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shape_primitives.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_fonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_wrap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_item_drawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/watermark_spotlight_drawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mosaic_drawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_renderer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/edit_session_snapshot.cpp
  LIBS vex_annotation_model vex_annotation_geometry Qt6::Gui
)
