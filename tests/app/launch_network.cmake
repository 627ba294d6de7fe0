# A default build makes no Internet connection and no name lookup at launch:
# the real vexmora under a preloaded shim that records both.
if(VEXMORA_UPDATE_URL)
  set(_vex_built_with_update_service 1)
else()
  set(_vex_built_with_update_service 0)
endif()
add_library(vex_network_calls_shim SHARED ${CMAKE_CURRENT_LIST_DIR}/network_calls_shim.c)
target_link_libraries(vex_network_calls_shim PRIVATE ${CMAKE_DL_LIBS})
vex_test(app_launch_network_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/launch_network_test.cpp
  LIBS Qt6::Core Qt6::DBus
  ENV display
  TIMEOUT 180
)
add_dependencies(app_launch_network_test vexmora vex_network_calls_shim)
target_compile_definitions(app_launch_network_test PRIVATE
  VEXMORA_BINARY="$<TARGET_FILE:vexmora>"
  VEX_NETWORK_SHIM="$<TARGET_FILE:vex_network_calls_shim>"
  VEX_BUILT_WITH_UPDATE_SERVICE=${_vex_built_with_update_service})
