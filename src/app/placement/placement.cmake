# Where our ordinary windows open on the monitors (plain), and the monitors'
# areas as Qt reports them, where every dialog opens among them; file
# dialogs' name fields without a list of completions.
vex_library(vex_app_window_placement
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_placement.cpp
)
vex_library(vex_app_screen_areas
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screen_areas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_placement_dialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_dialog_names.cpp
  LIBS vex_app_window_placement vex_platform_window_stacking Qt6::Widgets
)
