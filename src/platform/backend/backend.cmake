# The display backend chosen at launch, its capabilities, and the kind of
# session that started us.
vex_library(vex_platform_backend
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/display_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_backend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../x11/x11_display_backend.cpp
  LIBS Qt6::Gui vex_platform_hotkeys vex_platform_window_list vex_platform_synthetic_wheel vex_platform_window_stacking_x11
       vex_platform_active_window vex_platform_selection_reader vex_platform_clipboard
       vex_platform_early_keys vex_platform_live_region vex_platform_window_state_x11
       vex_platform_key_watch vex_platform_paste_key_grab vex_platform_screen_grab_x11
)
