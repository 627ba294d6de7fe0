# vexmora-pin-files: the file manager's "Use Vexmora Pin" hands files to the resident.
vex_library(vex_tools_pin_files_arguments
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_files_arguments.cpp
  LIBS vex_automation Qt6::Core
)
add_executable(vexmora-pin-files ${CMAKE_CURRENT_LIST_DIR}/vexmora_pin_files.cpp)
target_link_libraries(vexmora-pin-files PRIVATE vex_tools_pin_files_arguments vex_automation vex_app_single_instance vex_platform_instance Qt6::Core Qt6::DBus)

