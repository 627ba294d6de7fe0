# Automation requests to the real vexmora binary from separate processes and
# a vexmora:// link, without a window manager and under openbox.
vex_test(e2e_automation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_e2e_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
# Renders the text image the recognition requests read (a Qt GUI of its own).
add_executable(e2e_automation_text_image ${CMAKE_CURRENT_LIST_DIR}/automation_text_image.cpp)
target_link_libraries(e2e_automation_text_image PRIVATE Qt6::Gui)
add_dependencies(e2e_automation_test e2e_automation_text_image)
target_compile_definitions(e2e_automation_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>"
                           VEXMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           TEXT_IMAGE_BINARY="$<TARGET_FILE:e2e_automation_text_image>")
# Tesseract's OpenMP workers spin while they wait; one thread leaves the other tests their cores.
set_property(TEST e2e_automation_test APPEND PROPERTY ENVIRONMENT OMP_THREAD_LIMIT=1)
# Requests that open windows: the live captures, the history dock and the
# smart-paste switch, each from a separate vexmora process.
vex_test(e2e_automation_windows_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/automation_windows_e2e_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scrolling_document_window.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
target_compile_definitions(e2e_automation_windows_test PRIVATE VEXMORA_BINARY="$<TARGET_FILE:vexmora>")
