# What `cmake --install build --prefix P` puts under P, and the Debian package
# CPack makes of the same files. The program finds everything it needs from
# its own executable (P/bin/vexmora): P/share/vexmora/VERSION, the helper
# P/bin/vexmora-pin-files and P/libexec/vexmora; help, stickers and the
# Markdown page are built in, the page's scripts and fonts come from the
# system packages the Debian package depends on.
include(GNUInstallDirs)

install(TARGETS vexmora vexmora-pin-files RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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

configure_file(${CMAKE_SOURCE_DIR}/packaging/com.vexmora.Vexmora.metainfo.xml
               ${CMAKE_BINARY_DIR}/share/metainfo/com.vexmora.Vexmora.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/com.vexmora.Vexmora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The copyright notice and the (compressed, reproducible) change log every
# Debian package carries.
set(_vex_changelog ${CMAKE_BINARY_DIR}/share/doc/vexmora/changelog.gz)
add_custom_command(OUTPUT ${_vex_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/doc/vexmora
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${_vex_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(vexmora_changelog ALL DEPENDS ${_vex_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${_vex_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexmora)

# The desktop entries name the installed executables by absolute path. The
# prefix is known only when installing (--prefix), so they are written then.
install(CODE "
  set(VEX_TEMPLATES \"${CMAKE_SOURCE_DIR}/scripts\")
  set(VEX_STAGING \"${CMAKE_BINARY_DIR}/install-desktop-entries\")
  set(VEX_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(VEX_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/VexmoraDesktopEntries.cmake\")
")

include(${CMAKE_SOURCE_DIR}/cmake/VexmoraPackage.cmake)
