# How long a notice stays, from its kind and its text (plain C++).
vex_library(vex_app_notice_timing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/notice_timing.cpp
)
