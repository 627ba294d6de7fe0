# The hardening a Debian package build gets: the flags dpkg-buildflags gives
# with every hardening feature on (fortified C library calls, stack
# protector, control-flow protection, read-only relocations bound at start),
# applied to every target, since the static libraries end up in the installed
# executables too. Optimisation and debug levels stay the project's own, and
# so does the file-prefix map (below). A machine without dpkg-buildflags, or
# -DVEX_HARDENING=OFF, builds without them (the package checks then report
# the missing hardening).
option(VEX_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)
find_program(VEX_DPKG_BUILDFLAGS dpkg-buildflags)
if(VEX_HARDENING AND VEX_DPKG_BUILDFLAGS)
  function(vex_dpkg_buildflags kind out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${VEX_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
      set(_flags "")
    endif()
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    set(${out} ${_flags} PARENT_SCOPE)
  endfunction()
  vex_dpkg_buildflags(CPPFLAGS _vex_cppflags)
  vex_dpkg_buildflags(CXXFLAGS _vex_cxxflags)
  vex_dpkg_buildflags(LDFLAGS _vex_ldflags)
  set(VEX_HARDENING_COMPILE_OPTIONS "")
  foreach(_flag IN LISTS _vex_cppflags _vex_cxxflags)
    if(_flag MATCHES "^(-D_FORTIFY_SOURCE=|-fstack-protector|-fstack-clash-protection|-fcf-protection|-Wformat|-Werror=format-security)")
      list(APPEND VEX_HARDENING_COMPILE_OPTIONS ${_flag})
    endif()
  endforeach()
  set(VEX_HARDENING_LINK_OPTIONS "")
  foreach(_flag IN LISTS _vex_ldflags)
    if(_flag MATCHES "^-Wl,-z,")
      list(APPEND VEX_HARDENING_LINK_OPTIONS ${_flag})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES VEX_HARDENING_COMPILE_OPTIONS)
  add_compile_options(${VEX_HARDENING_COMPILE_OPTIONS})
  add_link_options(${VEX_HARDENING_LINK_OPTIONS})
  message(STATUS "Hardening: ${VEX_HARDENING_COMPILE_OPTIONS} ${VEX_HARDENING_LINK_OPTIONS}")
endif()

# Two checkouts of one commit build the same objects, whatever their folders
# are called: the paths the debug information, __FILE__ and so the build id
# would carry are rewritten relative to the build tree (the source as "..", the
# build tree's own files without a prefix, the build tree itself as "." in the
# usual layout). That is how ccache, whose base folder (the Makefile's
# CCACHE_BASEDIR) holds the checkouts, hands the compiler the paths it makes
# relative ("../src/...", "CMakeFiles/..."): an object compiled through ccache
# and one compiled without it are the same bytes, and another checkout still
# takes the cached objects. Hence "..", not "../", and the build tree's files
# mapped from "<build>/" to nothing, not to "./". The last map that matches
# wins: the build tree lies inside the source tree, and the folder itself
# (the working folder of every compile) matches only the map without the "/".
file(RELATIVE_PATH _vex_source_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "(.)/+$" "\\1" _vex_source_from_build "${_vex_source_from_build}")
if(_vex_source_from_build STREQUAL "")
  set(_vex_source_from_build .)
endif()
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=${_vex_source_from_build}"
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=."
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
# GCC would also record its options in the debug information, in the order
# the compiler was given them; ccache adds one of its own to a compile that
# uses a precompiled header (-fpch-preprocess, after every other), so the
# record, and with it the build id, would tell a cached object from one
# compiled without ccache. The build's flags are in the build files anyway.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-gno-record-gcc-switches)
endif()
# ccache hashes these options without their values (so that checkouts share
# objects), yet the objects depend on them: an entry cached under other maps
# (an earlier commit's "../") would come back for these, and the two checkouts
# differ wherever one of them compiles and the other takes that entry. What
# the maps write, relative as it is, names the cache's namespace
# (CMakeLists.txt), which ccache does hash. The trailing generation is raised
# whenever what the maps do changes, so that no entry of an older mapping is
# ever served again.
set(VEX_FILE_PREFIX_MAP_NAMESPACE "vexmora-file-prefix-map:${_vex_source_from_build}:.::2")
