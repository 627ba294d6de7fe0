vex_test(pins_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_geometry_test.cpp
  LIBS vex_pins_geometry
)
vex_test(pins_manifest_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_manifest_test.cpp
  LIBS vex_pins_manifest vex_platform_plist Qt6::Gui
)
vex_test(pins_layout_group_model_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_group_model_test.cpp
  LIBS vex_pins_layout_model
)
vex_test(pins_alignment_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_alignment_test.cpp
  LIBS vex_pins_geometry
)
vex_test(pins_layout_group_resize_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_group_resize_test.cpp
  LIBS vex_pins_geometry
)
# The notice of pins brought back from their files, whole in both languages.
vex_test(pins_recovery_notice_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_recovery_notice_text_test.cpp
  LIBS vex_pins_manifest vex_app_shell
  ENV offscreen
)
