# Runs at install time (from install(CODE)): writes the desktop entries with
# Exec naming the executables under the install prefix, then installs them.
# In: VEX_TEMPLATES, VEX_STAGING, VEX_BINDIR, VEX_HELPER_DIR, VEX_APPLICATIONS_DIR.
# (Modern policies: "@NAME@" below is text, not a variable reference.)
cmake_policy(VERSION 3.25)

# Exec= quoting (freedesktop desktop-entry rules): an argument holding a
# reserved character is double-quoted with \ " ` $ escaped inside; then every
# backslash is doubled again because the value is itself an escaped string,
# and "%" is written "%%" so that it is not read as a field code.
function(vex_desktop_exec_quoted path out)
  if(path MATCHES "^[A-Za-z0-9/._+-]+$")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  foreach(_code RANGE 1 31)
    string(ASCII ${_code} _control)
    string(FIND "${path}" "${_control}" _at)
    if(NOT _at EQUAL -1)
      message(FATAL_ERROR "The install prefix holds a control character: ${path}")
    endif()
  endforeach()
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" quoted "${path}")
  set(quoted "\"${quoted}\"")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

foreach(_dir BINDIR HELPER_DIR)
  if(IS_ABSOLUTE "${VEX_${_dir}}")
    set(_${_dir} "${VEX_${_dir}}")
  else()
    set(_${_dir} "${CMAKE_INSTALL_PREFIX}/${VEX_${_dir}}")
  endif()
endforeach()
vex_desktop_exec_quoted("${_BINDIR}/vexmora" EXEC)
vex_desktop_exec_quoted("${_HELPER_DIR}/vexmora-pin-files" PIN_FILES_EXEC)

# One staging folder per destination: installs into different prefixes may run at once.
string(MD5 _destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(VEX_STAGING "${VEX_STAGING}/${_destination}")
file(MAKE_DIRECTORY "${VEX_STAGING}")
foreach(_name vexmora vexmora-pin-files)
  file(READ "${VEX_TEMPLATES}/${_name}.desktop.in" _text)
  string(REPLACE "@PIN_FILES_EXEC@" "${PIN_FILES_EXEC}" _text "${_text}")
  string(REPLACE "@EXEC@" "${EXEC}" _text "${_text}")
  file(WRITE "${VEX_STAGING}/${_name}.desktop" "${_text}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${VEX_APPLICATIONS_DIR}" TYPE FILE
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       FILES "${VEX_STAGING}/${_name}.desktop")
endforeach()
