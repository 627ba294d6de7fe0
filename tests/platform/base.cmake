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
  LIBS vex_platform_keys
)
vex_test(platform_key_character_display_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_character_display_test.cpp
  LIBS vex_platform_keys
  ENV display
  TIMEOUT 120
)
