# Scrolling capture: the loop's rules (no Qt), the target under the region, and
# the capture loop with its Esc hot key, wheel notches and long-image delivery.
vex_library(vex_capture_scroll_rules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scroll_capture_rules.cpp
)
vex_library(vex_capture_scroll
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/scroll_capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scroll_capture_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scroll_capture_frames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scroll_capture_target.cpp
  LIBS
    vex_capture_scroll_rules
    vex_capture_overlay
    vex_capture_grab
    vex_capture_stitcher
    vex_platform_backend
    vex_platform_synthetic_wheel
    vex_platform_window_list
    vex_platform_coordinates
    vex_platform_base
    vex_app_text
    Qt6::Widgets
)
