# The harness's account of a program that died by a signal.
vex_test(e2e_crash_report_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/crash_report_test.cpp
  LIBS vex_e2e_harness
)
