# A diagnostic of the windows' texts: which ones their controls cut.
vex_library(vex_app_text_fit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_fit_report.cpp
  LIBS Qt6::Widgets vex_app_text
)
