# The program's icon, shared by the tray and the installed icon files.
vex_library(vex_app_program_icon
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_icon.cpp
  LIBS Qt6::Gui
)
