vex_test(app_entry_reference_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_reference_test.cpp
  LIBS vex_app
  ENV plain
  TIMEOUT 60
)
target_compile_definitions(app_entry_reference_test PRIVATE
  VEXMORA_BINARY="$<TARGET_FILE:vexmora>"
  ENTRY_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
add_dependencies(app_entry_reference_test vexmora)

vex_test(app_entry_launch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_launch_test.cpp
  LIBS vex_app
  ENV display
  TIMEOUT 120
)

vex_test(app_entry_single_instance_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/entry_single_instance_test.cpp
  LIBS vex_app
  ENV display
  TIMEOUT 180
)
target_compile_definitions(app_entry_single_instance_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
add_dependencies(app_entry_single_instance_test vexmora)
