# Text pins typeset by the Markdown renderer, on the real vexmora binary.
vex_test(e2e_markdown_pin_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/markdown_pin_e2e_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
set_property(TEST e2e_markdown_pin_test APPEND PROPERTY ENVIRONMENT VEX_XVFB_GLX=1)  # a server with GLX, as a desktop has it
