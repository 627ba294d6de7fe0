# The colour HUD beside the pointer in a capture: placement, sampling and
# read-out rules (plain C++), and the window that shows them.
vex_library(vex_capture_color_hud_logic
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/color_picker_hud_logic.cpp
)
