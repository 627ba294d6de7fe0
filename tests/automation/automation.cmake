vex_test(automation_request_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/action_request_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_validation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_arguments_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_url_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_path_forwarding_test.cpp
  LIBS vex_automation
)

vex_test(automation_external_requests_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/external_requests_test.cpp
  LIBS vex_automation_front
)
