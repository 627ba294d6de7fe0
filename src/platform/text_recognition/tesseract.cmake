if(NOT TARGET PkgConfig::VEX_TESSERACT)
  pkg_check_modules(VEX_TESSERACT REQUIRED IMPORTED_TARGET GLOBAL tesseract)
endif()
find_package(OpenMP REQUIRED COMPONENTS CXX)
# The recogniser on Tesseract itself: linked by its own tests and benchmark,
# and by the module the program loads.
vex_library(vex_platform_tesseract_engine
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesseract_recognizer.cpp ${CMAKE_CURRENT_LIST_DIR}/tesseract_bands.cpp
  LIBS vex_platform_base PkgConfig::VEX_TESSERACT Qt6::Gui
)
# Only this library calls OpenMP; its users need not be built with it.
target_link_libraries(vex_platform_tesseract_engine PRIVATE OpenMP::OpenMP_CXX)
set_target_properties(vex_platform_tesseract_engine vex_platform_base PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The module the program loads.
vex_module(vexmora_text_recognition OUTPUT_NAME vexmora-text-recognition
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesseract_module_entry.cpp
  LIBS vex_platform_tesseract_engine)
# What the program links: the recogniser's operations, loaded from the module
# on first need. Whatever links it gets the module built.
vex_library(vex_platform_tesseract
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesseract_module_loader.cpp
  LIBS vex_platform_base Qt6::Gui
)
# Whatever links it links after the module is built, and compiles meanwhile.
set_property(TARGET vex_platform_tesseract APPEND PROPERTY INTERFACE_LINK_DEPENDS
             "$<TARGET_FILE:vexmora_text_recognition>")
