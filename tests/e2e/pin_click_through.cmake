# Click-through pins on the real vexmora binary: P lets clicks through, each
# way back makes the pin take the mouse again; without a window manager and
# under openbox.
vex_test(e2e_pin_click_through_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_click_through_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_pin_click_through_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
