# A pinned capture edited again inside its pin and delivered from the editor's
# toolbar (copy, save), on the real vexmora binary.
vex_test(e2e_pin_reedit_outputs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_reedit_outputs_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
