# The hover highlight and the colour HUD as the capture view's collaborators:
# the X window list and the element recogniser behind pointer moves, and the
# HUD's show conditions, sampling of the frozen snapshot and pointer warps.
vex_library(vex_capture_overlay_hover_hud
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hover_recognition_collaborator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/color_picker_hud_collaborator.cpp
  LIBS
    vex_capture_overlay
    vex_capture_elements
    vex_capture_color_hud
    vex_capture_selection
    vex_platform_atspi
    vex_platform_backend
    vex_platform_window_list
    vex_platform_coordinates
    vex_platform_defaults
    Qt6::Widgets
)
