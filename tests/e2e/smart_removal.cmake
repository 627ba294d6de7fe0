# Smart removal for real: a box over anti-aliased text beside a grey panel
# edge, and boxes and a brush stroke over a list of Chinese file names and
# its border, in the vexmora binary, driven by XTest on a private Xvfb without a
# window manager and under openbox, read off the screen and the clipboard.
vex_test(e2e_smart_removal_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/smart_removal_test.cpp
  LIBS vex_e2e_harness vex_toolbar_picker_logic
  ENV display
  TIMEOUT 600
)
# The page's text is drawn with a real font by a program of its own.
target_compile_definitions(e2e_smart_removal_test PRIVATE TEXT_PICTURE_TOOL="$<TARGET_FILE:vex_e2e_text_picture>")
add_dependencies(e2e_smart_removal_test vex_e2e_text_picture)
