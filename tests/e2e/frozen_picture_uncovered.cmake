# The frozen picture where our hidden settings window stood, over a window of
# a program slow to repaint.
vex_test(e2e_frozen_picture_uncovered_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frozen_picture_uncovered_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/scrolling_document_window.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 300
)
set_property(TEST e2e_frozen_picture_uncovered_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*WithEveryCoreBusy*")
# The same with every core busy, each in an entry that runs alone.
vex_test_more_cases(e2e_frozen_picture_uncovered_busy_test e2e_frozen_picture_uncovered_test
  FILTER "*BeneathDrawsWithEveryCoreBusy*")
# The hot key pressed again during a capture, with every core busy.
vex_test_more_cases(e2e_second_hotkey_frozen_picture_busy_test e2e_frozen_picture_uncovered_test
  FILTER "*DesktopRedrawnWithEveryCoreBusy*")
