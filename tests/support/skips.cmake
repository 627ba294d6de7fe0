# A test program's exit status when some of its cases could not run on this
# machine: CTest reports the entry skipped, never passed and never a failure
# hidden.
vex_test(support_skips_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cannot_run_here_test.cpp
  LIBS Qt6::Core
)
