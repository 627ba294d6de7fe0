# The settings window: its plain rules (tabs and heights, history limits,
# shortcut recording, toolbar masks) and the window with its pages.
vex_library(vex_settings_rules
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/settings_window_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/general_page_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shortcut_recording_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_items_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ocr_settings_rules.cpp
  LIBS vex_app_shortcut_slots vex_app_window_placement vex_toolbar_actions vex_ocr_external_core
)

vex_library(vex_settings
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/settings_tab_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/general_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shortcuts_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_items_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/about_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ocr_settings_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/watermark_editing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/watermark_settings_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/translation_settings_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/translation_settings_page.h
    ${CMAKE_CURRENT_LIST_DIR}/sticker_settings_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sticker_settings_page.h
    ${CMAKE_CURRENT_LIST_DIR}/watermark_settings_page.h
    ${CMAKE_CURRENT_LIST_DIR}/ocr_settings_page.h
    ${CMAKE_CURRENT_LIST_DIR}/settings_window.h
    ${CMAKE_CURRENT_LIST_DIR}/settings_tab_view.h
  LIBS vex_platform_image_decoding vex_settings_rules vex_app_screen_areas vex_app_shell vex_app_update_anchors vex_app_text vex_history vex_ocr_external_settings vex_toolbar_watermark vex_toolbar_stickers vex_translation_settings vex_platform_keys vex_platform_defaults vex_platform_backend
       vex_platform_base Qt6::Widgets
)
