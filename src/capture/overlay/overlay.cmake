# The capture overlay core: the capture window of each screen with its frozen
# snapshot and keyboard grab, the overlay view's state, lifecycle, input and
# annotation canvas, and the capture triggers that open the windows.
vex_library(vex_capture_overlay_state
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_input_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_wheel_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/long_editing_viewport.cpp
  LIBS vex_annotation_model vex_annotation_geometry Qt6::Core
)

vex_library(vex_capture_overlay
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/overlay_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_window_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_window_live_region.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_lifecycle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_cursor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_teardown.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_whiteboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/whiteboard_pick_cursor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_long_editing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_window_present.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_shell_preview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_triggers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_keyboard_handover.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_window.h
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view.h
    ${CMAKE_CURRENT_LIST_DIR}/capture_triggers.h
  LIBS
    vex_capture_overlay_state
    vex_platform_window_stacking
    vex_platform_server_side_blend
    vex_platform_early_keys
    vex_platform_live_region
    vex_platform_recorded_region
    vex_capture_stitcher
    vex_capture_artifact
    vex_capture_selection
    vex_capture_selection_painter
    vex_capture_device_shell
    vex_capture_grab
    vex_capture_hud
    vex_annotation_render
    vex_annotation_state
    vex_annotation_whiteboard
    vex_app_shortcut_slots
    vex_app_text
    vex_platform_coordinates
    vex_platform_keys
    vex_platform_base
    Qt6::Widgets
)
