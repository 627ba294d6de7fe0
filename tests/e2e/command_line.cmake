# The command line on the real program: --version, -h, and command lines that
# cannot be a request refused with their cause, starting nothing.
vex_test(e2e_command_line_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)
target_compile_definitions(e2e_command_line_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>"
  VEXMORA_PACKAGE_VERSION_FILE="${CMAKE_BINARY_DIR}/package-version")
