# Run by CPack once it has made the .deb, before it copies it into the build
# folder.
#
# The ar archive CPack writes gives its three members (debian-binary and the
# two tar archives) the modes of the files it made them from, which follow the
# umask: under umask 002 the package would differ from one made under 022 in
# those modes alone. Every member is a plain file to be read by all: its mode
# is set to 644, as dpkg-deb writes it, whatever the umask.
#
# It also links build/vexmora.deb to the package just made, so that one name
# always means the last package of this build folder, whatever older ones lie
# beside it.
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _deb MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${_deb}" _magic LIMIT 8)
  if(NOT _magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${_deb}: not an ar archive")
  endif()
  file(SIZE "${_deb}" _total)
  # Each member: a 60-byte header (name 16, time 12, owner 6, group 6, mode 8,
  # size 10, end 2), then its bytes, padded to an even length.
  set(_offset 8)
  set(_plain_mode "${_deb}.member-mode")
  file(WRITE "${_plain_mode}" "100644  ")
  while(_offset LESS _total)
    file(READ "${_deb}" _header OFFSET ${_offset} LIMIT 60)
    string(SUBSTRING "${_header}" 40 8 _mode)
    string(SUBSTRING "${_header}" 48 10 _size)
    string(STRIP "${_size}" _size)
    if(NOT _mode MATCHES "^100[0-7][0-7][0-7] *$" OR NOT _size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${_deb}: a member at byte ${_offset} is not a plain file (mode '${_mode}')")
    endif()
    if(NOT _mode STREQUAL "100644  ")
      math(EXPR _mode_at "${_offset} + 40")
      execute_process(
        COMMAND dd "if=${_plain_mode}" "of=${_deb}" bs=1 seek=${_mode_at} count=8 conv=notrunc status=none
        RESULT_VARIABLE _written)
      if(NOT _written EQUAL 0)
        message(FATAL_ERROR "${_deb}: could not set a member's mode (${_written})")
      endif()
    endif()
    math(EXPR _offset "${_offset} + 60 + ${_size} + ${_size} % 2")
  endwhile()
  file(REMOVE "${_plain_mode}")

  # Where CPack copies the package next: the build folder, unless it was told another.
  set(_folder "${CPACK_PACKAGE_DIRECTORY}")
  if(NOT _folder)
    get_filename_component(_folder "${CPACK_OUTPUT_CONFIG_FILE}" DIRECTORY)
  endif()
  get_filename_component(_name "${_deb}" NAME)
  file(REMOVE "${_folder}/vexmora.deb")
  file(CREATE_LINK "${_name}" "${_folder}/vexmora.deb" SYMBOLIC)
endforeach()
