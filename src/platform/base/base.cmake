find_package(ZLIB REQUIRED)
vex_library(vex_platform_base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/user_folders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_queue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_queue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/global_queues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/process_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/available_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/thread_priority.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_module.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lost_at_quit_note.cpp
    ${CMAKE_CURRENT_LIST_DIR}/private_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/png_wholeness.cpp
  LIBS Qt6::Core Threads::Threads ZLIB::ZLIB ${CMAKE_DL_LIBS}
)
