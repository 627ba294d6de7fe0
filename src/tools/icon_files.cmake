# vexmora-icon-files: draws the installed icon files (a build tool, not installed).
add_executable(vexmora-icon-files ${CMAKE_CURRENT_LIST_DIR}/program_icon_files.cpp)
target_link_libraries(vexmora-icon-files PRIVATE vex_app_program_icon Qt6::Gui Qt6::Svg)
