# Personal watermark presets: the store in the user defaults, its managed
# image folder and the built-in pictures.
vex_library(vex_toolbar_watermark
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/watermark_builtin_images.cpp
    ${CMAKE_CURRENT_LIST_DIR}/watermark_settings.cpp
  LIBS vex_platform_defaults vex_platform_base Qt6::Gui
)
