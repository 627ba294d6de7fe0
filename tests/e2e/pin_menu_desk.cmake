# The pin's right-click menu opens at the click on either monitor of a desk of
# a 1920x1080 monitor beside a 2560x1440 one, at scale 1 and 2, on the real
# vexmora binary (a screen of its own, 4480x1440).
vex_test(e2e_pin_menu_desk_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pin_menu_desk_test.cpp
  LIBS vex_e2e_harness vex_platform_plist
  ENV display
  TIMEOUT 900
)
set_property(TEST e2e_pin_menu_desk_test APPEND PROPERTY ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 4480x1440x24")
