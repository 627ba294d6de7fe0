# The capture as a person sees it and as it is delivered: a mosaic over a
# spotlight's dimming looks the same on the screen and in the copied PNG, and
# the whiteboard takes a window that names no process.
vex_test(e2e_what_you_see_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/what_you_see_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 600
)
