# The capture's toolbar: one toolbar window per capture window, the action
# dispatch (tools, variants, watermark, device frames, undo, copy, save, pin)
# and the capture's outputs built from the view.
vex_library(vex_toolbar_capture
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/capture_toolbar_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_toolbar_dispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_view_output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_toolbar_shell_names.cpp
  LIBS
    vex_toolbar
    vex_toolbar_watermark
    vex_capture_overlay
    vex_capture_annotation_bridge
    vex_capture_output
    vex_capture_output_panel
    vex_capture_gif_export
    vex_capture_device_shell
    vex_annotation_state
    vex_app_text
    vex_platform_defaults
    vex_platform_coordinates
    Qt6::Widgets
)
