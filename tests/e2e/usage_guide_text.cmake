# The usage guide's texts on the real vexmora binary, read from the screen in
# both UI languages at scale 1 and 2: long descriptions wrap in the size of
# their neighbours.
vex_test(e2e_usage_guide_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usage_guide_text_test.cpp
  LIBS vex_e2e_harness vex_platform_defaults
  ENV display
  TIMEOUT 600
)
