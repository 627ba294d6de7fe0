# The clipboard readers every subsystem shares.
vex_library(vex_history_pasteboard
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pasteboard_image_limits.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pasteboard_readers.cpp
  LIBS vex_platform_image_decoding Qt6::Gui vex_platform_backend
)
