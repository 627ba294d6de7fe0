# Smart paste: the save (plain file work), the target folder and the monitor.
vex_library(vex_history_smart_paste_save
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smart_paste_save.cpp
  LIBS vex_capture_output Qt6::Gui
)
vex_library(vex_history_smart_paste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smart_paste_target_folder.cpp
          ${CMAKE_CURRENT_LIST_DIR}/smart_paste_monitor.cpp
          ${CMAKE_CURRENT_LIST_DIR}/smart_paste_monitor.h
  LIBS vex_history_smart_paste_save vex_history_pasteboard vex_platform_backend vex_platform_atspi
       vex_platform_a11y_status vex_platform_base vex_app_text Qt6::Gui
)
