# Annotation items (dictionaries behind typed accessors), transactions and tool state.
vex_library(vex_annotation_model
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/annotation_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_model.cpp
  LIBS vex_annotation_geometry Qt6::Core
)

# The toolbar-preferences file and the editable state (files and property lists).
vex_library(vex_annotation_state
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_preferences_codec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_preferences_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editable_state.cpp
  LIBS vex_annotation_model vex_platform_plist vex_platform_base Qt6::Gui
)
