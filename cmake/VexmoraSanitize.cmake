# -DVEXMORA_SANITIZE=ON builds the program and every test program with
# AddressSanitizer and UndefinedBehaviorSanitizer (`make sanitize-test`,
# docs/development.md). Frame pointers keep the reports' stacks whole. The
# dpkg hardening flags stay off in such a build: fortified library calls
# would bypass the sanitizer's own checks of the same calls.
option(VEXMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VEXMORA_SANITIZE)
  set(VEX_HARDENING OFF CACHE BOOL "Build with the hardening flags of dpkg-buildflags" FORCE)
  # -O1: the reports' stacks stay close to the source, and the sanitized
  # objects compile faster than at -O2.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(VEX_SANITIZE_OPTIONS -fsanitize=address,undefined -fno-omit-frame-pointer)
  add_compile_options(${VEX_SANITIZE_OPTIONS})
  add_link_options(${VEX_SANITIZE_OPTIONS})
  message(STATUS "Sanitizers: ${VEX_SANITIZE_OPTIONS}")
endif()
