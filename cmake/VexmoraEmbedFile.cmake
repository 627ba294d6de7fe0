# Compiles a data file into the program: writes a C++ source that defines
# `std::string_view FUNCTION()` over the file's bytes.
# cmake -DINPUT=<data file> -DOUTPUT=<source.cpp> -DHEADER=<header declaring FUNCTION>
#       -DFUNCTION=<qualified name> -P VexmoraEmbedFile.cmake
foreach(_var INPUT OUTPUT HEADER FUNCTION)
  if(NOT ${_var})
    message(FATAL_ERROR "VexmoraEmbedFile.cmake needs -D${_var}=...")
  endif()
endforeach()
file(READ "${INPUT}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
get_filename_component(_name "${INPUT}" NAME)
# The array ends in a NUL of its own, so that an empty file still gives an array.
file(WRITE "${OUTPUT}" "// Generated at build time from ${_name}: edit that file, not this one.
#include \"${HEADER}\"

namespace {
const unsigned char kBytes[] = {${_bytes}0x00};
}  // namespace

std::string_view ${FUNCTION}() { return {reinterpret_cast<const char*>(kBytes), sizeof(kBytes) - 1}; }
")
