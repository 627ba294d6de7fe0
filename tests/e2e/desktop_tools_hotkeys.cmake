# The ruler, the caliper and the angle measure opened by their default hot
# keys on the real vexmora binary, found on the screen and closed with Esc.
vex_test(e2e_desktop_tools_hotkeys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_tools_hotkeys_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 360
)

# The scale ruler's HUD beside the history dock in English at scale 2 and in
# Chinese at scale 1: the HUD keeps clear of the dock in front of it.
vex_test(e2e_ruler_hud_dock_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ruler_hud_dock_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/clipboard_owner.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 400
)
set_property(TEST e2e_ruler_hud_dock_test APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-*OnADesk*")
# The same on either monitor of a desk of a 1920x1080 monitor with a 3840x2160
# one at its right.
vex_test_more_cases(e2e_desk_ruler_hud_dock_test e2e_ruler_hud_dock_test TIMEOUT 400
  ENVIRONMENT "VEX_XVFB_ARGS=-screen 0 5760x2160x24"
  FILTER "*OnADesk*")
