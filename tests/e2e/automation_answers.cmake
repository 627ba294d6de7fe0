# What a second `vexmora` answers, as a script sees it: refusals printed on
# standard error with their exit code, a consent alert left unanswered taken
# back when the wait runs out, and requests that wait behind another's alert.
vex_test(e2e_automation_answers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_answers_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_automation_answers_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_automation_answers_test vex_e2e_text_picture)
