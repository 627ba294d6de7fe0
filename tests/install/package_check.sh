#!/usr/bin/env bash
# The Debian package: package_check.sh <build dir> <version>. Builds it with
# `cmake --build <build> --target package` (in a built tree only the package
# is made), then checks that its control data and contents are what the
# install rules install, that lintian finds neither an error nor a warning
# (nor the hardening and section remarks), that the executables are
# hardened and stripped as Debian builds them, that the packaged vexmora
# answers --help from a tree unpacked with dpkg-deb -x, that the package's
# scripts leave the image types other applications open to them, take their
# defaults out whenever the package leaves, that build/vexmora.deb names the
# package made, and that a second build of the same tree under another umask
# makes the same package, byte for byte, every time in it the commit's.
set -euo pipefail
build="$1" version="$2" epoch="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! "$@"; then echo "FAILED: $*" >&2; fail=1; fi; }

# Packaged under the usual umask here, under a group-writable one at the end:
# the same bytes.
(umask 022 && cmake --build "$build" --target package) >"$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; exit 1; }
deb="$build/vexmora_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no $deb" >&2; cat "$work/package.log" >&2; exit 1; }
cp "$deb" "$work/first.deb"
# build/vexmora.deb names the package just made, whatever else lies beside it.
check test "$(readlink "$build/vexmora.deb")" = "$(basename "$deb")"
# The archive's members are root's plain files, readable by all.
check test "$(ar tv "$deb" | awk '{print $1 " " $2}' | sort -u)" = "rw-r--r-- 0/0"

info="$(dpkg-deb --info "$deb")"
printf '%s\n' "$info"
field() { dpkg-deb --field "$deb" "$1"; }
check test "$(field Package)" = vexmora
check test "$(field Version)" = "$version"
check test "$(field Architecture)" = "$(dpkg --print-architecture)"
depends="$(field Depends)"
# Found by dpkg-shlibdeps: the Qt and X libraries the program links, and LZ4
# (the quit parks unwritten history pictures packed).
for library in libc6 libqt6core6 libqt6widgets6 libqt6webenginecore6 libtesseract5 libxcb1 liblz4-1; do
  check grep -q "\\b$library\\b" <<<"$depends"
done
# The data it reads at run time.
for data in tesseract-ocr-chi-sim tesseract-ocr-eng fonts-noto-cjk libjs-katex libjs-highlight.js \
            node-markdown-it node-dompurify qt6-translations-l10n qt6-image-formats-plugins qt6-qpa-plugins; do
  check grep -q "\\b$data\\b" <<<"$depends"
done
# The Markdown page's scripts at the versions it works with: Debian 12's
# DOMPurify before its security update throws on any markup.
for floor in 'node-dompurify (>= 2.4.1+dfsg+~2.4.0-2+deb12u2)' 'node-markdown-it (>= 22.2.3+dfsg)' \
             'libjs-katex (>= 0.11)' 'libjs-highlight.js (>= 9.18.5)'; do
  check grep -qF "$floor" <<<"$depends"
done
# A keyring daemon is never pulled in for the translation credentials alone.
check test -z "$(field Recommends | grep -i keyring)"
check grep -qF 'gnome-keyring | keepassxc' <<<"$(field Suggests)"

# The package holds exactly what the install rules install under /usr.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/stage" && find . ! -type d | sed 's|^\.||' | sort) >"$work/installed"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\.||' | sort >"$work/packaged"
if ! diff -u "$work/installed" "$work/packaged"; then
  echo "FAILED: the package's files differ from the install rules'" >&2
  fail=1
fi
check grep -qx /usr/bin/vexmora "$work/packaged"
check grep -qx /usr/share/applications/vexmora.desktop "$work/packaged"
# Everything is owned by root.
check test -z "$(dpkg-deb --contents "$deb" | awk '$2 != "root/root"')"

# lintian: errors and warnings fail; of the informational tags, the
# hardening and unneeded-section ones fail too.
if ! lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1; then
  echo "FAILED: lintian reports an error or a warning" >&2
  fail=1
fi
cat "$work/lintian"
if grep -E 'hardening-no-|binary-has-unneeded-section' "$work/lintian" >&2; then
  echo "FAILED: lintian finds unhardened or unstripped executables" >&2
  fail=1
fi

dpkg-deb -x "$deb" "$work/unpacked"
check grep -q '^Exec=/usr/bin/vexmora %u$' "$work/unpacked/usr/share/applications/vexmora.desktop"
check grep -q '^Exec=/usr/libexec/vexmora/vexmora-pin-files %F$' "$work/unpacked/usr/share/applications/vexmora-pin-files.desktop"
check test -f "$work/unpacked/usr/share/man/man1/vexmora.1.gz"
check test -f "$work/unpacked/usr/lib/mime/packages/vexmora-pin-files"
# The change log names the distribution the package is built for, and its
# newest entry is the package's version.
check test "$(gzip -dc "$work/unpacked/usr/share/doc/vexmora/changelog.gz" | head -n1)" = "vexmora ($version) bookworm; urgency=medium"

# Hardened and stripped: read-only relocations bound at start, fortified C
# library calls, no symbols, no .comment or bare .note section, the build
# id kept.
for binary in usr/bin/vexmora usr/libexec/vexmora/vexmora-pin-files usr/lib/vexmora/modules/vexmora-markdown-engine.so \
              usr/lib/vexmora/modules/vexmora-text-recognition.so; do
  elf="$work/unpacked/$binary"
  sections="$(readelf -SW "$elf")"
  check grep -q ' \.note\.gnu\.build-id ' <<<"$sections"
  check test -z "$(grep -E ' \.comment | \.note | \.symtab | \.debug_' <<<"$sections")"
  check grep -q 'GNU_RELRO' <(readelf -lW "$elf")
  check grep -qE '\(FLAGS\).*\bNOW\b|\(FLAGS_1\).*\bNOW\b|\(BIND_NOW\)' <(readelf -dW "$elf")
done
check grep -q '__[a-z_]*_chk\b' <(nm -D --undefined-only "$work/unpacked/usr/bin/vexmora")
help="$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$work/unpacked/usr/bin/vexmora" --help)" || {
  echo "FAILED: the packaged vexmora --help" >&2
  fail=1
}
check grep -q 'capture' <<<"$help"

# "Use Vexmora Pin" joins the applications of the image types, and where
# another one opens a type it stays the default: whether the viewer comes
# before the package or after it (the package's trigger on the applications
# folder), and the package's defaults go with the viewer, and with the package.
# The package's own scripts, run on the unpacked tree as dpkg runs them.
dpkg-deb -e "$deb" "$work/control"
check grep -qx 'interest-noawait /usr/share/applications' "$work/control/triggers"
apps="$work/unpacked/usr/share/applications"
viewer() {  # viewer <name> <types>: an image viewer's desktop entry
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true %%F\nMimeType=%s\n' "$1" "$2" >"$apps/$1.desktop"
}
dpkg_runs() {  # dpkg_runs <script> <arguments>: as dpkg does, which skips a script the package lacks
  [ ! -e "$work/control/$1" ] || DPKG_ROOT="$work/unpacked" "$work/control/$1" "${@:2}"
}
# What a desktop without defaults of its own (xdg-mime's generic one) opens a
# type with, and whether "Open With" offers the helper for it (the MIME cache).
opens() {
  update-desktop-database "$apps"
  env -i PATH="$PATH" HOME="$work/home" XDG_DATA_DIRS="$work/unpacked/usr/share" XDG_CONFIG_DIRS="$work/xdg" \
    xdg-mime query default "$1"
}
offers_helper() { grep -q "^$1=.*vexmora-pin-files\.desktop;" "$apps/mimeinfo.cache"; }
mkdir -p "$work/home" "$work/xdg"
# The package alone: the helper is what opens pictures.
dpkg_runs postinst configure
check test ! -e "$apps/mimeapps.list"
check test "$(opens image/png)" = vexmora-pin-files.desktop
# A viewer installed after it (viewnior sorts after the helper, so the MIME
# cache lists the helper first), then a second one for PNG.
viewer viewnior 'image/png;image/jpeg;image/gif;image/bmp;'
dpkg_runs postinst triggered /usr/share/applications
check test "$(opens image/png)" = viewnior.desktop
check test "$(opens image/bmp)" = viewnior.desktop
check test "$(opens image/webp)" = vexmora-pin-files.desktop
check offers_helper image/png
viewer vimiv 'image/png;'
dpkg_runs postinst triggered /usr/share/applications
check grep -qx 'image/png=viewnior.desktop;vimiv.desktop;' "$apps/mimeapps.list"
# A default named by the list itself is left as it is, also through a removal.
printf '[Default Applications]\nimage/gif=vimiv.desktop;\n' >"$work/defaults.list"
{ cat "$work/defaults.list"; cat "$apps/mimeapps.list" 2>/dev/null || true; } >"$work/both"
mv "$work/both" "$apps/mimeapps.list"
dpkg_runs postinst triggered /usr/share/applications
check test "$(opens image/gif)" = vimiv.desktop
check test "$(grep -c '^image/gif=' "$apps/mimeapps.list")" = 1
dpkg_runs prerm remove
check cmp "$work/defaults.list" "$apps/mimeapps.list"
rm -f "$apps/mimeapps.list"
# The viewer installed first, the package configured after it.
dpkg_runs postinst configure
check test "$(opens image/jpeg)" = viewnior.desktop
check offers_helper image/jpeg
# The viewers removed: their defaults go, the helper opens pictures again.
rm "$apps/viewnior.desktop" "$apps/vimiv.desktop"
dpkg_runs postinst triggered /usr/share/applications
check test ! -e "$apps/mimeapps.list"
check test "$(opens image/png)" = vexmora-pin-files.desktop
# The package removed: nothing of its defaults stays.
viewer viewnior 'image/png;'
dpkg_runs postinst triggered /usr/share/applications
check test -e "$apps/mimeapps.list"
dpkg_runs prerm remove
check test ! -e "$apps/mimeapps.list"
# Whichever way this version leaves, the block leaves with it, a downgrade
# included: an older package may know nothing of the block, and nothing
# would take it out later. Each of its scripts that dpkg may run then does
# it, as alone as dpkg may run it, and the rest of the list stays.
for leaving in 'prerm upgrade 0.9.0' 'postrm upgrade 0.9.0' 'prerm failed-upgrade 0.9.0' 'prerm remove' \
               'postrm remove' 'postrm disappear vexmora-other 1.0' 'postrm abort-upgrade 0.9.0'; do
  cp "$work/defaults.list" "$apps/mimeapps.list"
  dpkg_runs postinst configure
  check grep -qx 'image/png=viewnior.desktop;' "$apps/mimeapps.list"
  # shellcheck disable=SC2086 # the script's name and its arguments
  dpkg_runs $leaving
  if ! cmp -s "$work/defaults.list" "$apps/mimeapps.list"; then
    echo "FAILED: $leaving left the package's defaults behind" >&2
    fail=1
  fi
done
# An upgrade to a later version: the old one's scripts take the block out,
# the new one's postinst writes it again, once.
dpkg_runs prerm upgrade "$version+1"
dpkg_runs postrm upgrade "$version+1"
dpkg_runs postinst configure "$version"
check test "$(grep -c '^# vexmora-pin-files: begin' "$apps/mimeapps.list")" = 1
check grep -qx 'image/png=viewnior.desktop;' "$apps/mimeapps.list"

# Reproducible: every time in the package is the commit's, and a second
# build of the tree, under umask 002, makes the same bytes. (The same commit
# built in another folder: tests/install/reproducible_package_check.sh.)
times="$(dpkg-deb --contents "$deb" | awk '{print $4 " " $5}' | sort -u)"
check test "$times" = "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')"
(umask 002 && cmake --build "$build" --target package) >"$work/package.log" 2>&1 ||
  { cat "$work/package.log" >&2; exit 1; }
if ! cmp "$work/first.deb" "$deb"; then
  echo "FAILED: a second build of the tree, under umask 002, made another package" >&2
  ar tv "$work/first.deb" >&2
  ar tv "$deb" >&2
  diff <(dpkg-deb --contents "$work/first.deb") <(dpkg-deb --contents "$deb") >&2 || true
  fail=1
fi
check test "$(readlink "$build/vexmora.deb")" = "$(basename "$deb")"
exit $fail
