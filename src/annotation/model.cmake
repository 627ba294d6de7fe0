# Annotation items (dictionaries behind typed accessors), transactions and tool state.
vex_library(vex_annotation_model
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/annotation_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/annotation_model.cpp
  LIBS vex_annotation_geometry Qt6::Core
)
