# The live captures: their numbers as plain rules, the giflib writer and
# reader, and the GIF recorder's encoding worker.
pkg_check_modules(VEX_GIFLIB_PC QUIET IMPORTED_TARGET libgif)
if(NOT TARGET vex_giflib)
  find_library(VEX_GIFLIB_LIBRARY NAMES gif REQUIRED)
  find_path(VEX_GIFLIB_INCLUDE gif_lib.h REQUIRED)
  add_library(vex_giflib INTERFACE)
  target_link_libraries(vex_giflib INTERFACE ${VEX_GIFLIB_LIBRARY})
  target_include_directories(vex_giflib INTERFACE ${VEX_GIFLIB_INCLUDE})
endif()

vex_library(vex_capture_live_rules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/live_capture_rules.cpp
)
vex_library(vex_capture_gif_writer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_file_writer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gif_colour_quantizer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gif_frame_reader.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gif_raw_frames.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gif_record_walker.cpp
          ${CMAKE_CURRENT_LIST_DIR}/gif_lzw.cpp
  LIBS vex_giflib
)
vex_library(vex_capture_gif_recorder
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gif_encoding_queue.cpp
  LIBS vex_capture_gif_writer vex_platform_base Qt6::Gui Threads::Threads
)
vex_library(vex_capture_panel_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_panel_model.cpp
)

# The capture panel window, the timed capture and the GIF recording on the
# capture overlay.
vex_library(vex_capture_live
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/capture_panel_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/live_capture_modes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timed_capture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gif_recording.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gif_recording_files.cpp
  LIBS
    vex_capture_panel_model
    vex_capture_live_rules
    vex_capture_gif_recorder
    vex_capture_overlay
    vex_capture_grab
    vex_capture_hud
    vex_app_shell
    vex_app_text
    vex_app_text_fit
    vex_platform_window_stacking
    vex_platform_base
    vex_app_click_delivery
    Qt6::Widgets
)

# The GIF export with annotations: frames rendered and quantised in parallel,
# written in order, with the main thread's progress and cancel loop.
vex_library(vex_capture_gif_export
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gif_export.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gif_export_session.cpp
  LIBS vex_capture_live vex_capture_gif_writer vex_annotation_render vex_capture_selection vex_app_text Qt6::Widgets
)
