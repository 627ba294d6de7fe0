vex_test(history_entry_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_entry_files_test.cpp
  LIBS vex_history
)
vex_test(history_store_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_history_test.cpp
  LIBS vex_history vex_platform_plist vex_platform_defaults
  TIMEOUT 120
)
vex_test(history_crash_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_crash_test.cpp
  LIBS vex_history vex_platform_defaults
  TIMEOUT 180
)
vex_test(history_write_budget_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_write_budget_test.cpp
  LIBS vex_history
)
vex_test(history_write_faults_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_write_faults_test.cpp
  LIBS vex_history vex_platform_defaults
  TIMEOUT 180
)
vex_test(history_notice_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_notice_text_test.cpp
  LIBS vex_history vex_app_shell
  ENV offscreen
)
vex_test(history_park_codec_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_park_codec_test.cpp
  LIBS vex_history
)
target_compile_definitions(history_park_codec_test PRIVATE HISTORY_FIXTURES_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures")
vex_test(history_entry_repair_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_entry_repair_test.cpp
  LIBS vex_history vex_annotation_state vex_platform_plist
  ENV offscreen
  TIMEOUT 120
)
