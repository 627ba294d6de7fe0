# The desktop tools' views and their manager: the base tool view, the scale
# ruler, the caliper, the angle measure and the whiteboard tool.
vex_library(vex_desktop_tools
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/desktop_tool_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scale_ruler_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/caliper_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/caliper_drawing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/angle_measure_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/whiteboard_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_tools_manager.cpp
  LIBS vex_desktop_tools_logic vex_app_shell vex_app_platform vex_app_text vex_app_text_fit vex_platform_coordinates
       vex_platform_screen_grab vex_platform_backend vex_platform_window_stacking vex_platform_base Qt6::Widgets
)
