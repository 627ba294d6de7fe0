# Launch at login, the permission checks and memory relief.
vex_library(vex_app_platform
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/autostart_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/launch_at_login.cpp
    ${CMAKE_CURRENT_LIST_DIR}/permissions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_relief.cpp
  LIBS vex_app_text vex_platform_base vex_platform_a11y_status Qt6::Widgets
)
