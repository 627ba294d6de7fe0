# What `cmake --install build --prefix P` puts under P, and the Debian package
# CPack makes of the same files. The program finds everything it needs from
# its own executable (P/bin/vexmora): P/share/vexmora/VERSION and
# P/libexec/vexmora; help, stickers and the Markdown page are built in, the
# page's scripts and fonts come from the system packages the Debian package
# depends on. The file manager's helper P/libexec/vexmora/vexmora-pin-files
# is internal (only its desktop entry runs it), so it lives where Debian puts
# the programs a package runs itself, not on PATH. The program's modules in
# P/lib/vexmora/modules (the web engine's for text cards, Tesseract's for text
# recognition) are loaded when their work is first asked for.
include(GNUInstallDirs)

set(VEX_INSTALL_HELPER_DIR libexec/vexmora)
install(TARGETS vexmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vexmora-pin-files RUNTIME DESTINATION ${VEX_INSTALL_HELPER_DIR})
# Shared objects, not programs: not executable. In a folder of their own,
# where the package's scripts do not run ldconfig for them.
set(VEX_INSTALL_MODULE_DIR lib/vexmora/modules)
install(TARGETS vexmora_markdown_engine vexmora_text_recognition LIBRARY DESTINATION ${VEX_INSTALL_MODULE_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# A stripped install (the package) also drops the sections only the build
# needed: the compilers' .comment and the bare .note; the build id and the
# other notes stay.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(_vex_binary \"${CMAKE_INSTALL_BINDIR}/vexmora\" \"${VEX_INSTALL_HELPER_DIR}/vexmora-pin-files\"
                        \"${VEX_INSTALL_MODULE_DIR}/$<TARGET_FILE_NAME:vexmora_markdown_engine>\"
                        \"${VEX_INSTALL_MODULE_DIR}/$<TARGET_FILE_NAME:vexmora_text_recognition>\")
      if(IS_ABSOLUTE \"\${_vex_binary}\")
        set(_vex_file \"\$ENV{DESTDIR}\${_vex_binary}\")
      else()
        set(_vex_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${_vex_binary}\")
      endif()
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note \"\${_vex_file}\"
                      RESULT_VARIABLE _vex_result)
      if(NOT _vex_result EQUAL 0)
        message(FATAL_ERROR \"objcopy failed on \${_vex_file}\")
      endif()
    endforeach()
  endif()
")

# The version an update compares against and a dedicated install tree is
# recognised by.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/share/vexmora/VERSION CONTENT "${PROJECT_VERSION}\n")
install(FILES ${CMAKE_BINARY_DIR}/share/vexmora/VERSION DESTINATION ${CMAKE_INSTALL_DATADIR}/vexmora)

# The icon files, drawn by the program's own icon code.
set(VEX_ICON_PNG_SIZES 16 22 24 32 48 64 128 256)
set(_vex_icon_dir ${CMAKE_BINARY_DIR}/share/icons/hicolor)
set(_vex_icon_outputs ${_vex_icon_dir}/scalable/apps/vexmora.svg)
foreach(_size IN LISTS VEX_ICON_PNG_SIZES)
  list(APPEND _vex_icon_outputs ${_vex_icon_dir}/${_size}x${_size}/apps/vexmora.png)
endforeach()
add_custom_command(OUTPUT ${_vex_icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:vexmora-icon-files> ${_vex_icon_dir} ${VEX_ICON_PNG_SIZES}
  DEPENDS vexmora-icon-files
  COMMENT "Drawing the program's icon files")
add_custom_target(vexmora_icon_files ALL DEPENDS ${_vex_icon_outputs})
install(DIRECTORY ${_vex_icon_dir} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# A snapshot is a release of its own in the AppStream file and the change
# log, above the release it follows.
file(READ ${CMAKE_SOURCE_DIR}/packaging/com.vexmora.vexmora.metainfo.xml _vex_metainfo)
string(REGEX MATCH "<release version=\"@PROJECT_VERSION@\" date=\"([0-9-]+)\"" _vex_release "${_vex_metainfo}")
set(VEX_RELEASE_DATE "${CMAKE_MATCH_1}")
set(VEX_APPSTREAM_SNAPSHOT "")
file(READ ${CMAKE_SOURCE_DIR}/packaging/changelog _vex_changelog_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
if(VEX_PACKAGE_SNAPSHOT)
  set(_vex_snapshot_note "Development snapshot after ${PROJECT_VERSION}, at commit ${VEX_PACKAGE_SNAPSHOT}.")
  set(VEX_APPSTREAM_SNAPSHOT "
    <release version=\"${VEX_PACKAGE_VERSION}\" date=\"${VEX_PACKAGE_DATE}\" type=\"development\">
      <description>
        <p>${_vex_snapshot_note}</p>
      </description>
    </release>")
  set(_vex_changelog_text "vexmora (${VEX_PACKAGE_VERSION}) bookworm; urgency=medium

  * ${_vex_snapshot_note}

 -- Vexmora <packages@vexmora.com>  ${VEX_PACKAGE_RFC2822_DATE}

${_vex_changelog_text}")
  set(VEX_RELEASE_DATE "${VEX_PACKAGE_DATE}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/com.vexmora.vexmora.metainfo.xml
               ${CMAKE_BINARY_DIR}/share/metainfo/com.vexmora.vexmora.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/com.vexmora.vexmora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page, written by the build from the program's own tables and
# dated by its version's release (or snapshot).
set(_vex_manual_page ${CMAKE_BINARY_DIR}/share/man/man1/vexmora.1)
add_custom_command(OUTPUT ${_vex_manual_page}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
  COMMAND vexmora-manual-page ${VEX_PACKAGE_VERSION} ${VEX_RELEASE_DATE} ${_vex_manual_page}
  COMMAND gzip -9nf ${_vex_manual_page}
  DEPENDS vexmora-manual-page ${CMAKE_BINARY_DIR}/package-version
  COMMENT "Writing the manual page vexmora(1)")
add_custom_target(vexmora_manual_page ALL DEPENDS ${_vex_manual_page}.gz)
install(FILES ${_vex_manual_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The helper's desktop entry names image types: an empty mailcap package file
# keeps update-mime from making it the mailcap handler of those types (it
# stays an "Open With" choice).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/mime/vexmora-pin-files DESTINATION lib/mime/packages)
# The copyright notice and the (compressed, reproducible) change log every
# Debian package carries, its first entry the package's version.
# Written only when it changes, so that the package is not remade for nothing.
set(_vex_changelog_source ${CMAKE_BINARY_DIR}/packaging/changelog)
set(_vex_changelog_before "")
if(EXISTS ${_vex_changelog_source})
  file(READ ${_vex_changelog_source} _vex_changelog_before)
endif()
if(NOT _vex_changelog_before STREQUAL _vex_changelog_text)
  file(WRITE ${_vex_changelog_source} "${_vex_changelog_text}")
endif()
set(_vex_changelog ${CMAKE_BINARY_DIR}/share/doc/vexmora/changelog.gz)
add_custom_command(OUTPUT ${_vex_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/doc/vexmora
  COMMAND gzip -9nc ${_vex_changelog_source} > ${_vex_changelog}
  DEPENDS ${_vex_changelog_source})
add_custom_target(vexmora_changelog ALL DEPENDS ${_vex_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${_vex_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexmora)

# The desktop entries name the installed executables by absolute path. The
# prefix is known only when installing (--prefix), so they are written then.
install(CODE "
  set(VEX_TEMPLATES \"${CMAKE_SOURCE_DIR}/scripts\")
  set(VEX_STAGING \"${CMAKE_BINARY_DIR}/install-desktop-entries\")
  set(VEX_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(VEX_HELPER_DIR \"${VEX_INSTALL_HELPER_DIR}\")
  set(VEX_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/VexmoraDesktopEntries.cmake\")
")

include(${CMAKE_SOURCE_DIR}/cmake/VexmoraPackage.cmake)
