# Pins and entries the disk does not take, told on the screen; what a kill
# left of a quit's parking cleared at the next start: on the real vexmora
# binary without a window manager and under openbox.
vex_test(e2e_lost_work_told_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lost_work_told_e2e_test.cpp
  LIBS vex_e2e_harness vex_platform_plist vex_app_notice_timing
  ENV display
  TIMEOUT 900
)
