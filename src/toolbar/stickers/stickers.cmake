# The user sticker store and the built-in stickers: drawn by code, rendered
# to PNG files by a build step and compiled into the program under ":/stickers/".
vex_library(vex_toolbar_sticker_drawings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/builtin_sticker_drawings.cpp
  LIBS Qt6::Gui
)

add_executable(vex_builtin_sticker_resources ${CMAKE_CURRENT_LIST_DIR}/builtin_sticker_resources_main.cpp)
target_link_libraries(vex_builtin_sticker_resources PRIVATE vex_toolbar_sticker_drawings)

set(_vex_sticker_root ${CMAKE_BINARY_DIR}/generated/builtin_stickers)
set(_vex_sticker_files)
foreach(_n RANGE 1 29)
  if(_n LESS 10)
    set(_n "0${_n}")
  endif()
  list(APPEND _vex_sticker_files ${_vex_sticker_root}/stickers/sticker-${_n}.png)
endforeach()
add_custom_command(
  OUTPUT ${_vex_sticker_files}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:vex_builtin_sticker_resources>
          ${_vex_sticker_root}/stickers
  DEPENDS vex_builtin_sticker_resources
  COMMENT "Rendering the built-in stickers"
  VERBATIM
)
set_source_files_properties(${_vex_sticker_files} PROPERTIES GENERATED TRUE)

vex_library(vex_toolbar_stickers
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sticker_image_reading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sticker_store.cpp
  LIBS vex_platform_image_decoding vex_toolbar_sticker_drawings vex_platform_base Qt6::Gui
)
# The resource format without file times: the pictures are rendered by the
# build, and their times would make every build of one commit another program.
qt_add_resources(vex_toolbar_stickers "builtin_stickers"
  PREFIX "/"
  OPTIONS --format-version 1
  BASE ${_vex_sticker_root}
  FILES ${_vex_sticker_files}
)
