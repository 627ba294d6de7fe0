# The display backend chosen at launch, its capabilities, and the kind of
# session that started us.
vex_library(vex_platform_backend
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/display_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_backend.cpp
  LIBS Qt6::Gui vex_platform_keys vex_platform_x11_backend
)
