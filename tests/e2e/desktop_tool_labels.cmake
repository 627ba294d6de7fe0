# The angle measure's and the scale ruler's labels on the real vexmora binary,
# read from the screen in both UI languages at scale 1 and 2: each label apart
# from the others, the angle hint clear of the loupe.
vex_test(e2e_desktop_tool_labels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_tool_labels_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
