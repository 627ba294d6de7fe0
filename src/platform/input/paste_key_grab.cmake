# Which key presses count as the paste key (plain logic of smart paste's grab).
vex_library(vex_platform_paste_key_presses
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paste_key_presses.cpp
          ${CMAKE_CURRENT_LIST_DIR}/paste_key_presses.h
          ${CMAKE_CURRENT_LIST_DIR}/paste_key_grab.h
  LIBS Qt6::Core
)
