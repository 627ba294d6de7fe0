# vex_app is what the vexmora executable links: the program entry, the
# application delegate and, as they are built, the other app libraries.
vex_library(vex_app_command_reference
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_reference.cpp
)

vex_library(vex_app
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/program_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_entry_subsystems.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate_defaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate_launch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate_shell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate_shell_parts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate_shutdown.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate_single_instance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate_smart_paste.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate_capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate_toolbar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_delegate.h
    ${CMAKE_CURRENT_LIST_DIR}/single_instance.h
  LIBS
    vex_app_command_reference
    vex_automation_front
    vex_platform_instance
    vex_platform_base
    vex_platform_defaults
    vex_app_shortcut_slots
    vex_app_text
    vex_app_shell
    vex_app_platform
    vex_capture_overlay
    vex_capture_trigger_dialogs
    vex_capture_overlay_hover_hud
    vex_capture_annotation_bridge
    vex_toolbar_capture
    Qt6::Widgets
    Qt6::DBus
)
