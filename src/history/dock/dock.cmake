# The history dock: its layout rules (plain logic) and its windows.
vex_library(vex_history_dock_layout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_dock_layout.cpp
)
vex_library(vex_history_dock
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_dock.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_dock.h
          ${CMAKE_CURRENT_LIST_DIR}/history_dock_view.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_dock_view.h
          ${CMAKE_CURRENT_LIST_DIR}/history_dock_panels.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_dock_index.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_dock_index.h
          ${CMAKE_CURRENT_LIST_DIR}/history_dock_thumbnails.cpp
  LIBS vex_platform_image_decoding vex_history_dock_layout vex_history vex_app_text vex_app_text_fit vex_platform_backend vex_platform_window_stacking vex_platform_base Qt6::Widgets
)
