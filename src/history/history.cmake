# The quit parks unwritten pictures LZ4-packed (liblz4-dev).
if(NOT TARGET PkgConfig::VEX_LZ4)
  pkg_check_modules(VEX_LZ4 REQUIRED IMPORTED_TARGET GLOBAL liblz4)
endif()
vex_library(vex_history
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_entry_format.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_folder_io.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_settings.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_writer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_queue.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_spool.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_quit_spool.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_park_codec.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_write_budget.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_reader.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_maintenance.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_entry_repair.cpp
  LIBS vex_platform_image_decoding vex_capture_artifact vex_annotation_state vex_annotation_render vex_history_content vex_platform_base vex_platform_defaults
       vex_platform_plist vex_png_strip_encoder PkgConfig::VEX_LZ4 Qt6::Gui
)
