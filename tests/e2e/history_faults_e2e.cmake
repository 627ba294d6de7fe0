# The history under load, on a full or read-only disk and after kill -9, on the
# real vexmora binary without a window manager and under openbox.
vex_test(e2e_history_burst_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_burst_e2e_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 900
)
vex_test(e2e_history_refusing_disk_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_refusing_disk_e2e_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_history_refusing_disk_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_history_refusing_disk_test vex_e2e_text_picture)
vex_test(e2e_pin_kill_order_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_kill_order_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 600
)
