# Quitting with history writes, kept entries, text recognition or a retried
# pin pending, on the real vexmora binary without a window manager and under
# openbox, with every core busy where timing matters.
vex_test(e2e_history_quit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_quit_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 1200
)
target_compile_definitions(e2e_history_quit_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_history_quit_test vex_e2e_text_picture)
# The resident inherits it: Tesseract's OpenMP workers spin while they wait.
set_property(TEST e2e_history_quit_test APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
# The quits with every core busy run alone (an entry of their own), the
# entries kept and the retried pin beside other tests.
set_property(TEST e2e_history_quit_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*QuitWithWorkPending*")
vex_test_more_cases(e2e_history_quit_busy_test e2e_history_quit_test FILTER "*QuitWithWorkPending*")
