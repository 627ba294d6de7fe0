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
