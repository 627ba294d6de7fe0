# The leak check's own soundness under the options of `make sanitize-test`
# (the Makefile's SANITIZE_ASAN_OPTIONS): only a sanitized tree has one.
if(VEXMORA_SANITIZE)
  add_library(sanitize_dynamic_tls_module MODULE ${CMAKE_CURRENT_LIST_DIR}/dynamic_tls_module.cpp)
  add_executable(sanitize_dynamic_tls_probe ${CMAKE_CURRENT_LIST_DIR}/dynamic_tls_probe.cpp)
  target_link_libraries(sanitize_dynamic_tls_probe PRIVATE ${CMAKE_DL_LIBS})
  vex_test(sanitize_dynamic_tls_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dynamic_tls_test.cpp
    ENV plain
    TIMEOUT 120
  )
  target_compile_definitions(sanitize_dynamic_tls_test PRIVATE
    VEX_DYNAMIC_TLS_PROBE="$<TARGET_FILE:sanitize_dynamic_tls_probe>"
    VEX_DYNAMIC_TLS_MODULE="$<TARGET_FILE:sanitize_dynamic_tls_module>")
  add_dependencies(sanitize_dynamic_tls_test sanitize_dynamic_tls_probe sanitize_dynamic_tls_module)
endif()
