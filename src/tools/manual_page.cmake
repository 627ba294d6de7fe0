# vexmora-manual-page: writes vexmora(1) from the program's own tables (a
# build tool, not installed).
vex_library(vex_tools_manual_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/manual_page.cpp
  LIBS vex_app_command_reference vex_app_shortcut_slots vex_app_program_files vex_app_text vex_platform_keys
)
add_executable(vexmora-manual-page ${CMAKE_CURRENT_LIST_DIR}/vexmora_manual_page.cpp)
target_link_libraries(vexmora-manual-page PRIVATE vex_tools_manual_page)
