vex_test(app_autostart_entry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/autostart_entry_test.cpp
  LIBS vex_app_platform
)
vex_test(app_launch_at_login_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/launch_at_login_test.cpp
  LIBS vex_app_platform
)
vex_test(app_memory_relief_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_relief_test.cpp
  LIBS vex_app_platform
)
vex_test(app_permissions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/permissions_test.cpp
  LIBS vex_app_platform
  ENV offscreen
)
