vex_test(pins_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_window_test.cpp
  LIBS vex_pins_window vex_platform_coordinates Qt6::Widgets
  ENV display
)
vex_test(pins_group_persistence_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_group_persistence_test.cpp
  LIBS vex_pins_window vex_annotation_state vex_platform_plist Qt6::Widgets
  ENV display
)
vex_test(pins_restore_checks_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_restore_checks_test.cpp
  LIBS vex_pins_window vex_annotation_state vex_platform_plist Qt6::Widgets ZLIB::ZLIB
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
vex_test(pins_window_ocr_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_window_ocr_test.cpp
  LIBS vex_pins_window vex_platform_defaults vex_app_text Qt6::Widgets
  ENV display
  TIMEOUT 600
)
# Tesseract's OpenMP workers spin while they wait; one thread leaves the other tests their cores.
set_property(TEST pins_window_ocr_test APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
vex_test(pins_window_edit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_window_edit_test.cpp
  LIBS vex_pins_window vex_platform_coordinates Qt6::Widgets
  ENV display
)
# The outline a shaped pin's window keeps without a compositor.
vex_test(pins_outline_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_outline_test.cpp
  LIBS vex_pins_outline
)
