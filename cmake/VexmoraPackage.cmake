# `cmake --build build --target package`: vexmora_<version>_<arch>.deb from the
# install rules, and build/vexmora.deb linked to it. It has no update service built in (apt updates it); the
# shared libraries' packages come from dpkg-shlibdeps, the data the program
# reads at run time is listed here.
set(CPACK_GENERATOR DEB)
# The package builds only what it installs, never the whole tree with its
# tests: `package` and the install step CPack runs do not depend on `all`;
# CPack first builds the installed targets (an install with `cmake --install`
# expects a build, as always).
set(CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY ON)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_INSTALL_COMMANDS
  "${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target vexmora vexmora_markdown_engine vexmora_text_recognition vexmora-pin-files vexmora_icon_files vexmora_changelog vexmora_manual_page")
set(CPACK_PACKAGE_NAME vexmora)
set(CPACK_PACKAGE_VENDOR Vexmora)
set(CPACK_PACKAGE_CONTACT "Vexmora <packages@vexmora.com>")
# The release, or a snapshot after it (cmake/VexmoraVersion.cmake): a later
# tree's package is an upgrade of an earlier one's.
set(CPACK_PACKAGE_VERSION ${VEX_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "capture, annotate and pin parts of the screen")
set(CPACK_PACKAGE_DESCRIPTION
  "Vexmora is a resident screen-capture utility for X11 desktops, driven by\n\
global hot keys, the tray menu, a command line and vexmora:// links. A\n\
capture is annotated on the screen and copied, saved, or pinned as an\n\
always-on-top window; pins also show colours, text, Markdown and file\n\
lists. Captures are kept in a local history, and their text can be\n\
recognised and translated.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vexmora.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Text recognition data, the CJK fonts, the Markdown page's scripts and
# fonts, Qt's translations, its X11 platform plugin and its image plugins.
# The page's scripts need at least the versions it is written against:
# Debian 12's markdown-it package (markdown-it 10 as CommonJS modules with
# its own modules beside it), KaTeX with the trust and output options,
# highlight.js 9.18's highlight(language, code, ignoreIllegals) and its
# packaged file names, and DOMPurify with the fix for "shadowNode is not
# defined" (Debian bug 1155077), which Debian 12 ships as a security update:
# without it every Markdown pin fails.
set(VEX_RUNTIME_DATA_PACKAGES
  tesseract-ocr-chi-sim tesseract-ocr-eng fonts-noto-cjk
  "libjs-katex (>= 0.11)" fonts-katex "libjs-highlight.js (>= 9.18.5)" "node-markdown-it (>= 22.2.3+dfsg)"
  "node-dompurify (>= 2.4.1+dfsg+~2.4.0-2+deb12u2)"
  qt6-translations-l10n qt6-qpa-plugins qt6-image-formats-plugins
  xdg-utils)
list(JOIN VEX_RUNTIME_DATA_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The accessibility bus serves element capture. A Secret Service provider
# keeps translation credentials only, so any one of them is merely suggested.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring | keepassxc")
# Root-owned files with the usual modes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# "Use Vexmora Pin" is offered for images, never their default where another
# application opens them: postinst names those applications as the defaults
# of the image types the helper lists (a block of its own in
# /usr/share/applications/mimeapps.list), again whenever a package adds or
# removes an application (the trigger). prerm and postrm take the block out
# whenever this version leaves, for an upgrade or a downgrade too (an older
# package may not know the block, and /usr/share/applications/mimeapps.list
# is no package's file, so nothing would take it out later); the postinst of
# the version that stays writes it again.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
  ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
  ${CMAKE_SOURCE_DIR}/packaging/debian/postrm
  ${CMAKE_SOURCE_DIR}/packaging/debian/triggers)
# Two builds of one tree make the same package, byte for byte, as Debian's
# reproducible builds do: every time in it (the files' times in both
# archives, the archive members' own) is the commit's, SOURCE_DATE_EPOCH.
# CPack reads it from its environment, which this file, read by CPack as it
# starts, sets; the builds CPack runs inherit it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/cpack-reproducible.cmake
     CONTENT "set(ENV{SOURCE_DATE_EPOCH} \"${VEX_PACKAGE_EPOCH}\")\n")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack-reproducible.cmake)
# The same package whatever the umask it is made under, and build/vexmora.deb
# naming it.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/VexmoraPackageFinish.cmake)
# Only the program's own install rules go into the package.
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")
include(CPack)
