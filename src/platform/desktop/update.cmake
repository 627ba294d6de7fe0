vex_library(vex_platform_update_net
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/update_http.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktop_notifications.cpp
  LIBS vex_platform_update_crypto Qt6::Network Qt6::DBus
)
