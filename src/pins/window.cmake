# Pin windows and the class-level store of pins.
vex_library(vex_pins_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_window.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window_input.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window_zoom.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window_painting.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window_backdrop.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window_copy.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window_menu.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window_ocr.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window_edit.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window_text_selection.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_window.h
          ${CMAKE_CURRENT_LIST_DIR}/pin_store.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_store_groups.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_store_layout.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_store_alignment.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_store_automation.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_group_persistence.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_group_files.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_group_cleanup.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_file_repair.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_group_restore.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_group_parking.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_restore_checks.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_quit_spool.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pin_write_notice.cpp
  LIBS vex_platform_image_decoding vex_annotation_state vex_pins_outline vex_pins_manifest vex_pins_text_selection vex_pins_layout_model vex_pins_geometry vex_history_content vex_history vex_capture_artifact vex_platform_backend vex_platform_coordinates
       vex_platform_base vex_platform_plist vex_app_text vex_capture_output vex_capture_output_panel vex_ocr_pin vex_platform_file_manager vex_platform_window_stacking vex_platform_screen_grab vex_capture_hdr Qt6::Widgets
)
# The outline a shaped pin's window keeps without a compositor.
vex_library(vex_pins_outline
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_outline.cpp
  LIBS vex_pins_geometry Qt6::Gui
)
# The pin command's reading of the clipboard.
vex_library(vex_pins_clipboard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboard_pin_content.cpp
  LIBS vex_history_content vex_history_pasteboard Qt6::Gui
)
# Cards drawn from pin content.
vex_library(vex_pins_cards
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_cards.cpp
          ${CMAKE_CURRENT_LIST_DIR}/file_image_previews.cpp
  LIBS vex_platform_image_decoding vex_history_content vex_app_text Qt6::Widgets
)
