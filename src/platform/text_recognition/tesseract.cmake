if(NOT TARGET PkgConfig::VEX_TESSERACT)
  pkg_check_modules(VEX_TESSERACT REQUIRED IMPORTED_TARGET GLOBAL tesseract)
endif()
find_package(OpenMP REQUIRED COMPONENTS CXX)
vex_library(vex_platform_tesseract
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesseract_recognizer.cpp ${CMAKE_CURRENT_LIST_DIR}/tesseract_bands.cpp
  LIBS vex_platform_base PkgConfig::VEX_TESSERACT Qt6::Gui
)
# Only this library calls OpenMP; its users need not be built with it.
target_link_libraries(vex_platform_tesseract PRIVATE OpenMP::OpenMP_CXX)
