# Caret selection on rendered text cards, Qt-free.
vex_library(vex_pins_text_selection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_card_selection.cpp
)
