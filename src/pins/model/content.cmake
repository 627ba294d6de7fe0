# The numbers and names of pin windows, Qt-free.
vex_library(vex_pins_geometry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_geometry.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_alignment.cpp
          ${CMAKE_CURRENT_LIST_DIR}/layout_group_resize.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_names.cpp
)
# The pin-group folder's manifest and file names.
vex_library(vex_pins_manifest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_manifest.cpp
  LIBS Qt6::Core vex_platform_plist vex_pins_geometry
)
# The layout-group model, Qt-free.
vex_library(vex_pins_layout_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_group_model.cpp
)
