vex_library(vex_history
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_entry_format.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_folder_io.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_settings.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_writer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_queue.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_spool.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_quit_spool.cpp
          ${CMAKE_CURRENT_LIST_DIR}/history_write_budget.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_reader.cpp
          ${CMAKE_CURRENT_LIST_DIR}/capture_history_maintenance.cpp
  LIBS vex_platform_image_decoding vex_capture_artifact vex_history_content vex_platform_base vex_platform_defaults
       vex_platform_plist Qt6::Gui
)
