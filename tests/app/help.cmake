add_executable(app_help_test ${CMAKE_CURRENT_LIST_DIR}/help_test.cpp)
target_include_directories(app_help_test PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(app_help_test PRIVATE ${VEX_WARNINGS})
target_link_libraries(app_help_test PRIVATE vex_app_help vex_app_text_fit GTest::gtest)
add_test(NAME app_help_test COMMAND app_help_test)
set_tests_properties(app_help_test PROPERTIES TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VEXMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}" LABELS "offscreen")
