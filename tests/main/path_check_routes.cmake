# One path check on every route, with the same hostile paths.
vex_test(main_path_check_routes_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/path_check_routes_test.cpp
  LIBS vex_main
  ENV offscreen
  TIMEOUT 120
)
target_compile_definitions(main_path_check_routes_test PRIVATE VEXMORA_PIN_FILES="$<TARGET_FILE:vexmora-pin-files>")
add_dependencies(main_path_check_routes_test vexmora-pin-files)
