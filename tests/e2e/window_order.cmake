# Where our windows stand among the others (pins, the settings window, the
# desktop tools, the tray menu, the key pin's glow), on the real vexmora binary.
vex_test(e2e_window_order_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_order_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_window_order_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
# The pin-group dialogs in front of a pin, and a pin's opacity by Super+wheel.
set_property(TEST e2e_window_order_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*PinGroupDialogs*:*SuperAndTheWheel*")
vex_test_more_cases(e2e_pin_dialog_order_test e2e_window_order_test TIMEOUT 600
  FILTER "*PinGroupDialogs*:*SuperAndTheWheel*")
