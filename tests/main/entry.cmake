vex_test(main_entry_reference_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_reference_test.cpp
  LIBS vex_main
  ENV plain
  TIMEOUT 60
)
target_compile_definitions(main_entry_reference_test PRIVATE
  VEXMORA_BINARY="$<TARGET_FILE:vexmora>"
  VEXMORA_PACKAGE_VERSION_FILE="${CMAKE_BINARY_DIR}/package-version"
  ENTRY_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
add_dependencies(main_entry_reference_test vexmora)

vex_test(main_entry_launch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_launch_test.cpp
  LIBS vex_main
  ENV display
  TIMEOUT 120
)

vex_test(main_entry_single_instance_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_single_instance_test.cpp
  LIBS vex_main
  ENV display
  TIMEOUT 180
)
target_compile_definitions(main_entry_single_instance_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(main_entry_single_instance_test vexmora)
# The case file modes cannot stop for root has an entry of its own: run as
# root, that entry is reported skipped, never the others beside it.
set_property(TEST main_entry_single_instance_test APPEND PROPERTY ENVIRONMENT
  "GTEST_FILTER=-ProcessTest.UnwritableCacheFolderIsLoggedAndTheProcessStaysResident")
vex_test_more_cases(main_entry_unwritable_cache_test main_entry_single_instance_test
  FILTER "ProcessTest.UnwritableCacheFolderIsLoggedAndTheProcessStaysResident")

vex_test(main_shell_tray_wiring_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_tray_wiring_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../support/x11_key_driver.cpp
  LIBS vex_main PkgConfig::VEX_HOTKEYS_TEST_XCB
  ENV display
  TIMEOUT 60
)

vex_test(main_pin_group_commands_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_group_commands_test.cpp
  LIBS vex_main
  ENV display
)

vex_test(main_capture_start_options_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_start_options_test.cpp
  LIBS vex_main
)

vex_test(main_settings_automation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_automation_test.cpp
  LIBS vex_main
  ENV plain
)
