# The X11 backend: every service through the server's own extensions.
vex_library(vex_platform_x11_backend
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/x11_display_backend.cpp ${CMAKE_CURRENT_LIST_DIR}/toolkit_opengl_x11.cpp
  LIBS Qt6::Gui vex_platform_hotkeys vex_platform_window_list_x11 vex_platform_synthetic_wheel
       vex_platform_window_stacking_x11 vex_platform_active_window vex_platform_selection_reader vex_platform_clipboard
       vex_platform_early_keys vex_platform_early_pointer vex_platform_live_region vex_platform_window_state_x11
       vex_platform_key_watch vex_platform_paste_key_grab vex_platform_screen_grab_x11
       vex_platform_keys vex_platform_keyboard_layout_x11 vex_platform_pin_window_x11
       vex_platform_desktop_tool_window_x11 vex_platform_server_side_blend_x11 vex_platform_display_server_memory_x11
)
