#!/usr/bin/env bash
# The Debian package: package_check.sh <build dir> <version>. Builds it with
# `cmake --build <build> --target package` (in a built tree only the package
# is made), then checks that its control data and contents are what the
# install rules install, that lintian finds neither an error nor a warning
# (nor the hardening and section remarks), that the executables are
# hardened and stripped as Debian builds them, and that the packaged vexmora
# answers --help from a tree unpacked with dpkg-deb -x.
set -euo pipefail
build="$1" version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! "$@"; then echo "FAILED: $*" >&2; fail=1; fi; }

cmake --build "$build" --target package >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; exit 1; }
deb="$build/vexmora_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no $deb" >&2; cat "$work/package.log" >&2; exit 1; }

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
exit $fail
