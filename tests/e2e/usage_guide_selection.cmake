# The usage guide beside the selection, its handles and its size label (a
# rectangle, a GIF selection and recording, a scrolling capture) and drawn
# over the frozen picture; on one 1920x1080 monitor, and on a desk of a
# 1920x1080 monitor beside a 2560x1440 one (an entry of its own).
vex_test(e2e_usage_guide_selection_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/usage_guide_selection_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scrolling_document_window.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 900
)
set_property(TEST e2e_usage_guide_selection_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*OnADesk*")
vex_test_more_cases(e2e_desk_usage_guide_selection_test e2e_usage_guide_selection_test TIMEOUT 900
  ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 4480x1440x24"
  FILTER "*OnADesk*")
