vex_test(app_shortcut_slots_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shortcut_slots_test.cpp
  LIBS vex_app_shortcut_slots
)

find_package(Qt6 REQUIRED COMPONENTS Test)

vex_test(app_feedback_message_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/feedback_message_test.cpp
  LIBS vex_app_shell
  ENV offscreen
)

vex_test(app_shared_text_widgets_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shared_text_widgets_test.cpp
  LIBS vex_app_shell Qt6::Test
  ENV offscreen
)
