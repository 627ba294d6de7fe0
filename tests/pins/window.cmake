vex_test(pins_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_window_test.cpp
  LIBS vex_pins_window vex_platform_coordinates Qt6::Widgets
  ENV display
)
vex_test(pins_group_persistence_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_group_persistence_test.cpp
  LIBS vex_pins_window vex_platform_plist Qt6::Widgets
  ENV display
)
vex_test(pins_cards_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_cards_test.cpp
  LIBS vex_pins_cards Qt6::Widgets
)
vex_test(pins_file_image_previews_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_image_previews_test.cpp
  LIBS vex_pins_cards Qt6::Widgets
)
