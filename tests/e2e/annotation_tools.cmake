# Annotation tools for real: texts typed and badges deleted in the vexmora
# binary, played through XTest on a private Xvfb, without a window manager
# and under openbox.
vex_test(e2e_annotation_tools_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/annotation_tools_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
