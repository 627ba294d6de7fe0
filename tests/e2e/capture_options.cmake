# Capture options from the tray and the save panel's PNG names, end to end.
vex_test(e2e_capture_options_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_options_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_capture_options_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_capture_options_test vex_e2e_text_picture)

# Memory after a capture on a 4K screen.
vex_test(e2e_capture_memory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_memory_test.cpp
  LIBS vex_e2e_harness vex_platform_base vex_platform_backend
  ENV display
  TIMEOUT 600
)
set_property(TEST e2e_capture_memory_test APPEND PROPERTY ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 3840x2160x24")
