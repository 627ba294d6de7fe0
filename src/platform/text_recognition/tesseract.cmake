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
# The module: only its entry is exported.
add_library(vexmora_text_recognition MODULE ${CMAKE_CURRENT_LIST_DIR}/tesseract_module_entry.cpp)
target_compile_options(vexmora_text_recognition PRIVATE ${VEX_LIBRARY_COMPILE_OPTIONS})
target_link_libraries(vexmora_text_recognition PRIVATE vex_platform_tesseract_engine)
target_link_options(vexmora_text_recognition PRIVATE -Wl,--exclude-libs,ALL -Wl,-z,defs)
set_target_properties(vexmora_text_recognition PROPERTIES PREFIX "" OUTPUT_NAME vexmora-text-recognition
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# What the program links: the recogniser's operations, loaded from the module
# on first need. Whatever links it gets the module built.
vex_library(vex_platform_tesseract
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tesseract_module_loader.cpp
  LIBS vex_platform_base Qt6::Gui
)
add_dependencies(vex_platform_tesseract vexmora_text_recognition)
