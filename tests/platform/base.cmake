vex_test(platform_property_list_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/property_list_test.cpp
  LIBS vex_platform_plist
)
vex_test(platform_user_folders_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_folders_test.cpp
  LIBS vex_platform_base
)
vex_test(platform_system_log_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_log_test.cpp
  LIBS vex_platform_base
)
vex_test(platform_queues_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/queues_test.cpp
  LIBS vex_platform_base
)
vex_test(platform_user_defaults_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_defaults_test.cpp
  LIBS vex_platform_defaults
)
vex_test(platform_coordinate_spaces_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/coordinate_spaces_test.cpp
  LIBS vex_platform_coordinates
  ENV offscreen
)
vex_test(platform_key_mapping_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_mapping_test.cpp
  LIBS vex_platform_keys vex_platform_backend
)
vex_test(platform_key_event_time_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_event_time_test.cpp
  LIBS vex_platform_keys
)
vex_test(platform_key_character_display_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_character_display_test.cpp
  LIBS vex_platform_backend
  ENV display
  TIMEOUT 120
)
vex_test(platform_process_memory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_memory_test.cpp
  LIBS vex_platform_base
)
vex_test(platform_accessibility_status_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_status_test.cpp
  LIBS vex_platform_a11y_status
  ENV display
  TIMEOUT 60
)
vex_test(platform_session_bus_calls_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_bus_calls_test.cpp
  LIBS vex_platform_session_bus_calls
  ENV display
  TIMEOUT 120
)
vex_test(platform_accessibility_bridge_start_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_bridge_start_test.cpp
  LIBS vex_platform_a11y_bridge_start
)
vex_test(platform_accessibility_status_nobus_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/accessibility_status_nobus_test.cpp
  LIBS vex_platform_a11y_status
)
vex_test(platform_tesseract_bands_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesseract_bands_test.cpp
  LIBS vex_platform_tesseract_engine
)
vex_test(platform_available_memory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/available_memory_test.cpp
  LIBS vex_platform_base
)
vex_test(platform_lost_at_quit_note_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lost_at_quit_note_test.cpp
  LIBS vex_platform_base
)
vex_test(platform_png_wholeness_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_wholeness_test.cpp
  LIBS vex_platform_base Qt6::Gui ZLIB::ZLIB
)
