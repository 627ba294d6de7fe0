# The annotation half of a capture view: gestures, dragging, wheel editing,
# styles, previews and the editable state, behind the capture window's seam.
vex_library(vex_annotation_editor
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/annotation_editor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_gestures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_interaction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frame_editing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mosaic_previews.cpp
  LIBS vex_annotation_render vex_annotation_state vex_app_text vex_platform_base Qt6::Gui
)
