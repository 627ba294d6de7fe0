# Where a passive hint of a capture may stand (plain geometry, no Qt).
vex_library(vex_capture_hint_placement
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hint_placement.cpp
)

# The mode indicator HUD of a capture: layout (plain geometry) and the window.
vex_library(vex_capture_hud
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mode_indicator_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mode_indicator_window.cpp
  LIBS Qt6::Widgets vex_capture_hint_placement vex_capture_window_roles vex_platform_window_stacking vex_app_text vex_app_text_fit vex_app_shell vex_platform_coordinates
)

# The roles of the windows of a capture (controls, passive hints) and where
# a hint may go.
vex_library(vex_capture_window_roles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_window_roles.cpp
  LIBS Qt6::Widgets
)
