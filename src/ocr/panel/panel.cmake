vex_library(vex_ocr_panel_geometry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_panel_geometry.cpp
  LIBS vex_capture_hint_placement
)
vex_library(vex_ocr_panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ocr_result_panel.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ocr_panel_views.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ocr_panel_views.h
          ${CMAKE_CURRENT_LIST_DIR}/ocr_result_panel.h
  LIBS vex_ocr_panel_geometry vex_translation_core vex_app_text vex_app_text_fit vex_platform_coordinates vex_platform_window_stacking vex_capture_window_roles Qt6::Widgets
)
