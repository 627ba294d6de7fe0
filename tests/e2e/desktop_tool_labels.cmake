# The angle measure's and the scale ruler's labels on the real vexmora binary,
# read from the screen in both UI languages at scale 1 and 2: each label apart
# from the others, the angle hint clear of the loupe.
vex_test(e2e_desktop_tool_labels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_tool_labels_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
set_property(TEST e2e_desktop_tool_labels_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*OnADesk*")
# The same labels on a desk of a 1920x1080 monitor with a 3840x2160 one at its
# right, the tools opened on either.
vex_test_more_cases(e2e_desk_tool_labels_test e2e_desktop_tool_labels_test TIMEOUT 900
  ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 5760x2160x24"
  FILTER "*OnADesk*")
