# The annotation editor plugged into the capture view: one editor per view on
# the view's own items and tools, behind the view's annotation seam.
vex_library(vex_capture_annotation_bridge
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/overlay_annotation_bridge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_annotation_host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_annotation_pointer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_annotation_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_inline_text_editor.cpp
  LIBS
    vex_capture_overlay
    vex_capture_output
    vex_capture_device_shell
    vex_annotation_editor
    vex_annotation_text_editor_widget
    Qt6::Widgets
)
