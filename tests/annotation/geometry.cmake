vex_test(annotation_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry_test.cpp
  LIBS vex_annotation_geometry
)

# The engine on pages of text drawn with real fonts (a GUI application for them).
vex_test(annotation_smart_removal_text_pages_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smart_removal_text_pages_test.cpp ${CMAKE_SOURCE_DIR}/tests/support/gui_test_environment.cpp
  LIBS vex_annotation_geometry Qt6::Gui
  ENV offscreen
)
