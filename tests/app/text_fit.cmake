# The text-fit report itself: what it lists as cut and what it leaves alone.
vex_test(app_text_fit_report_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_fit_report_test.cpp
  LIBS vex_app_text_fit
  ENV offscreen
)
