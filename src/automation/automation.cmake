# Automation requests: the plain records, the command-line and URL parsers and
# the validator. Standard C++ only, so the fuzz targets build the same sources.
vex_library(vex_automation
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/action_request.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_validation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_arguments_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/action_url_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_path_forwarding.cpp
)

# The resident instance's handling of start-up and forwarded requests.
vex_library(vex_automation_front
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/external_requests.cpp
  LIBS vex_automation Qt6::Gui
)
