# The capture window's start options, the overlay view's state and its plain
# rules: input geometry, the wheel's rules and the long-capture editing viewport.
vex_library(vex_capture_overlay_state
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/capture_start_options.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/edit_reset.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_view_input_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/overlay_wheel_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/long_editing_viewport.cpp
  LIBS vex_annotation_model vex_annotation_geometry vex_capture_selection Qt6::Core
)
