if(NOT TARGET PkgConfig::VEX_TESSERACT)
  pkg_check_modules(VEX_TESSERACT REQUIRED IMPORTED_TARGET GLOBAL tesseract)
endif()
vex_library(vex_platform_tesseract
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesseract_recognizer.cpp ${CMAKE_CURRENT_LIST_DIR}/tesseract_bands.cpp
  LIBS vex_platform_base PkgConfig::VEX_TESSERACT Qt6::Gui
)
