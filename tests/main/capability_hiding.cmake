# The controls of features a display server may lack, over a stand-in backend.
vex_test(main_capability_hiding_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capability_hiding_test.cpp
  LIBS vex_main
  ENV offscreen
  TIMEOUT 120
)
