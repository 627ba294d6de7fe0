# The user guide: its texts and line rules (plain; the exit statuses from the
# command reference), and the help window.
vex_library(vex_app_help_text
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/help_formatting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/help_content.cpp
  LIBS vex_app_command_reference
)

vex_library(vex_app_help
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_window.cpp
  LIBS vex_app_help_text vex_app_text vex_app_screen_areas Qt6::Widgets
)
