# A pinned capture edited again inside its pin, on the real vexmora binary.
vex_test(e2e_pin_editing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_editing_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)
target_compile_definitions(e2e_pin_editing_test PRIVATE VEXMORA_PIN_FILES="$<TARGET_FILE:vexmora-pin-files>")
add_dependencies(e2e_pin_editing_test vexmora-pin-files)
