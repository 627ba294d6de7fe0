find_package(ZLIB REQUIRED)
# The PNG encoder of the clipboard's copy and of the history's pictures.
vex_library(vex_png_strip_encoder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_strip_encoder.cpp
  LIBS ZLIB::ZLIB Qt6::Gui
)

# The capture's outputs: the finished image and artifact, the screenshot file
# names, and copy, save, pin and history-only delivery.
vex_library(vex_capture_output
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/screenshot_file_name.cpp
    ${CMAKE_CURRENT_LIST_DIR}/final_image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_output_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_output_clipboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/capture_output_gif.cpp
  LIBS
    vex_capture_selection
    vex_capture_artifact
    vex_capture_hdr
    vex_capture_device_shell
    vex_annotation_render
    vex_app_text
    vex_platform_base
    vex_png_strip_encoder
    ZLIB::ZLIB
    Qt6::Gui
)

# The save panel (widgets).
vex_library(vex_capture_output_panel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_output_panel.cpp
  LIBS vex_capture_output vex_app_screen_areas Qt6::Widgets
)
