vex_test(app_update_manifest_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_manifest_test.cpp
  LIBS vex_app_update_rules
)
