vex_test(toolbar_color_palette_layout_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/color_palette_layout_test.cpp
  LIBS vex_toolbar_picker_logic
)
vex_test(toolbar_picker_tables_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/picker_tables_test.cpp
  LIBS vex_toolbar_picker_logic
)
vex_test(toolbar_pickers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbar_pickers_test.cpp
  LIBS vex_toolbar
  ENV offscreen
  TIMEOUT 120
)
