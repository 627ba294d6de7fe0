# The selected text of the focused application, through the accessibility service.
vex_library(vex_history_selection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/current_selection_reader.cpp
          ${CMAKE_CURRENT_LIST_DIR}/current_selection_reader.h
  LIBS vex_platform_atspi vex_platform_base Qt6::Core
)
