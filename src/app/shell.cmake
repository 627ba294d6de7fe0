# The slot table and its rules are plain C++, usable without Qt.
vex_library(vex_app_shortcut_slots
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/shortcut_slots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_dispatch.cpp
)

# How long a notice stays, from its kind and its text (plain C++).
vex_library(vex_app_notice_timing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/notice_timing.cpp
)

# The program's icon, shared by the tray and the installed icon files.
vex_library(vex_app_program_icon
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_icon.cpp
  LIBS Qt6::Gui
)

# Tray, hot-key registration, feedback message and the shared text widgets.
vex_library(vex_app_shell
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/alert_titles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/popup_keyboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/feedback_message.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_session_notice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recovered_work_notices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shared_text_widgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_registrar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray_menu_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray_icons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray_controller.cpp
  LIBS vex_app_program_icon vex_app_shortcut_slots vex_app_notice_timing vex_app_text vex_platform_hotkeys vex_platform_defaults vex_platform_keys vex_platform_base vex_platform_window_stacking vex_platform_backend vex_platform_tray_host Qt6::Widgets
)

# When a click's action runs: before any input queued behind the click.
vex_library(vex_app_click_delivery
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/click_action_delivery.cpp
  LIBS vex_platform_base Qt6::Widgets
)

# Where our ordinary windows open on the monitors (plain), and the monitors'
# areas as Qt reports them, where every dialog opens among them; file
# dialogs' name fields without a list of completions.
vex_library(vex_app_window_placement
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_placement.cpp
)
vex_library(vex_app_screen_areas
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_areas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_placement_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_dialog_names.cpp
  LIBS vex_app_window_placement vex_platform_window_stacking Qt6::Widgets
)
