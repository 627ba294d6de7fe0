# The colour palette for real: the vexmora binary driven by XTest on a private
# Xvfb, without a window manager and under openbox; the copied PNG read by xclip.
vex_test(e2e_pickers_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pickers_e2e_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
# The font list's names compared with names drawn in known faces.
target_compile_definitions(e2e_pickers_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_pickers_test vex_e2e_text_picture)
