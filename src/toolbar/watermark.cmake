# Personal watermark presets: the store in the user defaults, its managed
# image folder and the built-in pictures.

# The built-in pictures are files of their own; the build compiles their bytes
# in (a library of their own, so that nothing else waits on the generated
# sources).
set(_vex_watermark_images logo:builtin-vexmora-logo-v1.png code:builtin-wechat-qr-v1.jpg)
set(_vex_watermark_image_sources)
foreach(_entry IN LISTS _vex_watermark_images)
  string(REPLACE ":" ";" _entry "${_entry}")
  list(GET _entry 0 _what)
  list(GET _entry 1 _file)
  set(_input ${CMAKE_CURRENT_LIST_DIR}/watermark_images/${_file})
  set(_output ${CMAKE_BINARY_DIR}/generated/toolbar/watermark_image_${_what}.cpp)
  add_custom_command(OUTPUT ${_output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${_input} -DOUTPUT=${_output}
            -DHEADER=toolbar/watermark_image_data.h -DFUNCTION=vex::toolbar::builtInWatermark_${_what}
            -P ${CMAKE_SOURCE_DIR}/cmake/VexmoraEmbedFile.cmake
    DEPENDS ${_input} ${CMAKE_SOURCE_DIR}/cmake/VexmoraEmbedFile.cmake
    COMMENT "Compiling in the built-in watermark picture ${_file}"
    VERBATIM)
  list(APPEND _vex_watermark_image_sources ${_output})
endforeach()
vex_library(vex_toolbar_watermark_images
  SOURCES ${_vex_watermark_image_sources}
)
# Bytes only: no meta-objects to look for; each generated source keeps its
# array to itself.
set_target_properties(vex_toolbar_watermark_images PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)

vex_library(vex_toolbar_watermark
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/watermark_builtin_images.cpp
    ${CMAKE_CURRENT_LIST_DIR}/watermark_settings.cpp
  LIBS vex_platform_defaults vex_platform_base vex_toolbar_watermark_images Qt6::Gui
)
