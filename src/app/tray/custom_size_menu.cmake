# The tray's custom-size submenu.
vex_library(vex_app_custom_size_menu
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/custom_size_menu.cpp
  LIBS vex_app_text vex_app_shell Qt6::Widgets
)
