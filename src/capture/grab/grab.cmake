# Reading the screen and turning captures into SDR, clipboard and OpenEXR
# images: screen capture over the platform grabber, the HDR tone curve and the
# 16-to-8-bit dither.
if(NOT TARGET PkgConfig::VEX_OPENEXR)
  pkg_check_modules(VEX_OPENEXR REQUIRED IMPORTED_TARGET GLOBAL OpenEXR)
endif()

vex_library(vex_capture_hdr
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hdr_tone_curve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hdr_conversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hdr_openexr.cpp
  LIBS Qt6::Gui vex_app_text vex_platform_base vex_platform_numbers PkgConfig::VEX_OPENEXR
)

vex_library(vex_capture_grab
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screen_capture.cpp
  LIBS vex_capture_hdr vex_platform_screen_grab vex_platform_coordinates vex_platform_base vex_platform_numbers Qt6::Gui
)
