# The live captures' panel settings and GIF outputs for real: the vexmora
# binary driven by XTest on a private Xvfb, without a window manager and under
# openbox; saved and copied GIFs decoded with giflib.
vex_test(e2e_live_capture_outputs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/live_capture_outputs_test.cpp
  LIBS vex_e2e_harness vex_giflib
  ENV display
  TIMEOUT 900
)
target_compile_definitions(e2e_live_capture_outputs_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_live_capture_outputs_test vex_e2e_text_picture)
