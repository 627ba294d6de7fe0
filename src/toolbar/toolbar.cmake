# The annotation toolbar: its action table (plain), and the window, view,
# tips and icons (Qt Widgets).
vex_library(vex_toolbar_actions
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbar_action_table.cpp
)

vex_library(vex_toolbar
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_visible_items.cpp
  LIBS vex_toolbar_actions vex_platform_defaults vex_app_text Qt6::Widgets
)
