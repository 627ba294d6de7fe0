# The annotation toolbar: its action table (plain), and the window, view,
# tips, icons and child pickers (Qt Widgets).
vex_library(vex_toolbar_actions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbar_action_table.cpp
  LIBS vex_capture_device_shell
)

# Where the buttons, the window and the tips go: plain geometry, also used
# by the end-to-end tests to click a button where a person sees it.
vex_library(vex_toolbar_layout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbar_geometry.cpp
  LIBS vex_toolbar_actions Qt6::Core
)

vex_library(vex_toolbar
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_visible_items.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_guide_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_icons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_tip_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pickers/picker_window_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pickers/color_palette_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pickers/variant_picker_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pickers/font_name_face.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pickers/font_picker_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pickers/sticker_picker_window.cpp
  LIBS vex_app_click_delivery vex_toolbar_layout vex_toolbar_actions vex_toolbar_picker_logic vex_toolbar_stickers vex_platform_defaults vex_app_text vex_annotation_render vex_platform_base vex_platform_coordinates vex_platform_window_stacking vex_capture_window_roles vex_app_text_fit Qt6::Widgets
)
