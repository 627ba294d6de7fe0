pkg_check_modules(VEX_SYNTHETIC_WHEEL_XCB REQUIRED IMPORTED_TARGET xcb xcb-xtest xcb-xinput)

# Wheel notches posted through XTest, and the forward-only wheel guard of a
# manual scrolling capture (an XInput 2 synchronous grab on its own thread).
vex_library(vex_platform_synthetic_wheel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../x11/synthetic_wheel_x11.cpp
          ${CMAKE_CURRENT_LIST_DIR}/synthetic_wheel.h
  LIBS vex_platform_own_xcb PkgConfig::VEX_SYNTHETIC_WHEEL_XCB Threads::Threads
)
