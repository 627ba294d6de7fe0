vex_test(app_shortcut_slots_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shortcut_slots_test.cpp
  LIBS vex_app_shortcut_slots
)
