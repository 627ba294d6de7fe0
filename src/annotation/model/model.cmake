# Annotation items (dictionaries, their typed values and the codec between them), transactions and tool state.
vex_library(vex_annotation_model
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/annotation_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_value.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_codec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/edit_session.cpp
  LIBS vex_annotation_geometry Qt6::Core Qt6::Gui
)

# The toolbar-preferences file and the editable state (files and property lists).
vex_library(vex_annotation_state
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_preferences_codec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbar_preferences_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editable_state.cpp
  LIBS vex_annotation_model vex_platform_plist vex_platform_base Qt6::Gui
)
