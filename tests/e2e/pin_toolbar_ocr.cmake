# Pins from the toolbar and their recognised text, on the real vexmora binary.
add_executable(vex_e2e_text_picture ${CMAKE_CURRENT_LIST_DIR}/text_picture_tool.cpp)
target_link_libraries(vex_e2e_text_picture PRIVATE Qt6::Gui)
vex_test(e2e_pin_toolbar_ocr_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_toolbar_ocr_test.cpp
  LIBS vex_e2e_harness vex_platform_defaults
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_pin_toolbar_ocr_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_pin_toolbar_ocr_test vex_e2e_text_picture)
# The resident inherits it: Tesseract's OpenMP workers spin while they wait.
set_property(TEST e2e_pin_toolbar_ocr_test APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
