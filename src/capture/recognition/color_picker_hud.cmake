# The colour HUD beside the pointer in a capture: placement, sampling and
# read-out rules (plain C++), and the window that shows them.
vex_library(vex_capture_color_hud_logic
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/color_picker_hud_logic.cpp
)

vex_library(vex_capture_color_hud
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/color_picker_hud_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/color_picker_hud_window.cpp
  LIBS vex_capture_color_hud_logic vex_capture_hud vex_capture_window_roles vex_platform_coordinates vex_platform_defaults vex_platform_window_stacking Qt6::Widgets
)
