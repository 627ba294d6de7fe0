# The shell's services every subsystem uses: alerts, the popup keyboard, the
# shared text widgets; the notices (notices/), the tray (tray/) and the hot
# keys (hotkeys/) that the shell shows and registers.
vex_library(vex_app_shell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/alert_titles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popup_keyboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shared_text_widgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notices/feedback_message.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notices/display_session_notice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notices/recovered_work_notices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkeys/hotkey_registrar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray/tray_menu_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray/tray_icons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray/tray_controller.cpp
  LIBS vex_app_program_icon vex_app_shortcut_slots vex_app_notice_timing vex_app_text vex_platform_hotkeys vex_platform_defaults vex_platform_keys vex_platform_base vex_platform_window_stacking vex_platform_backend vex_platform_tray_host Qt6::Widgets
)

# When a click's action runs: before any input queued behind the click.
vex_library(vex_app_click_delivery
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/click_action_delivery.cpp
  LIBS vex_platform_base Qt6::Widgets
)
