# The pickers' plain logic: palette colours and hit tests, variant tables,
# font list batches, the sticker grid and the panels' placements. Their
# windows are part of vex_toolbar (toolbar.cmake), which owns them.
vex_library(vex_toolbar_picker_logic
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/color_palette_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/variant_picker_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/font_picker_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sticker_picker_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/picker_escape.cpp
  LIBS vex_toolbar_actions vex_capture_device_shell Qt6::Core
)
