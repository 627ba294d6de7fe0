# The annotation half of a capture view: gestures, dragging, wheel editing,
# styles, previews and the editable state, behind the capture window's seam.
vex_library(vex_annotation_editor
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/annotation_editor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_gestures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_interaction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_editing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mosaic_previews.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_editing_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_item_placement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_item_picking.cpp
    ${CMAKE_CURRENT_LIST_DIR}/inline_text_editing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_deletion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/arrow_interaction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/polyline_interaction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_interaction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wheel_adjustment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/style_variants.cpp
  LIBS vex_annotation_hit_testing vex_annotation_render vex_annotation_state vex_app_text vex_platform_base Qt6::Gui
)

# The inline text editor widget the capture view hosts over an edited text.
vex_library(vex_annotation_text_editor_widget
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/inline_text_editor_widget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/given_lines_text_layout.cpp
  LIBS vex_annotation_editor Qt6::Widgets
)
