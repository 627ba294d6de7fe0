# The ruler, the caliper and the angle measure opened by their default hot
# keys on the real vexmora binary, found on the screen and closed with Esc.
vex_test(e2e_desktop_tools_hotkeys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop_tools_hotkeys_test.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 360
)

# The scale ruler's HUD beside the history dock at scale 2: the HUD keeps clear
# of the dock in front of it.
vex_test(e2e_ruler_hud_dock_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ruler_hud_dock_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/clipboard_owner.cpp
  LIBS vex_e2e_harness
  ENV display
  TIMEOUT 400
)
