# The command reference printed by --help and --help-json.
vex_library(vex_app_command_reference
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_reference.cpp
)
