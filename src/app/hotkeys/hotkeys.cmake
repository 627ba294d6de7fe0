# The slot table and its rules are plain C++, usable without Qt.
vex_library(vex_app_shortcut_slots
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/shortcut_slots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_dispatch.cpp
)
