# A save that fails tells why, on a dark panel, long enough to read: the
# vexmora binary driven by XTest on a private Xvfb, without a window manager
# and under openbox, in English and in Chinese.
vex_test(e2e_save_failure_notice_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_failure_notice_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_save_failure_notice_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_save_failure_notice_test vex_e2e_text_picture)
