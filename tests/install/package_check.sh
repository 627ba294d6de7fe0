#!/usr/bin/env bash
# The Debian package: package_check.sh <build dir> <version>. Builds it with
# `cmake --build <build> --target package` (in a built tree only the package
# is made), then checks that its control data and contents are what the
# install rules install, that lintian finds no error, and that the packaged
# vexmora answers --help from a tree unpacked with dpkg-deb -x.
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
# Found by dpkg-shlibdeps: the Qt and X libraries the program links.
for library in libc6 libqt6core6 libqt6widgets6 libqt6webenginecore6 libtesseract5 libxcb1; do
  check grep -q "\\b$library\\b" <<<"$depends"
done
# The data it reads at run time.
for data in tesseract-ocr-chi-sim tesseract-ocr-eng fonts-noto-cjk libjs-katex libjs-highlight.js \
            node-markdown-it node-dompurify qt6-translations-l10n qt6-image-formats-plugins qt6-qpa-plugins; do
  check grep -q "\\b$data\\b" <<<"$depends"
done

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

# lintian: errors fail, warnings are shown.
if ! lintian --fail-on error --tag-display-limit 0 "$deb"; then
  echo "FAILED: lintian reports an error" >&2
  fail=1
fi

dpkg-deb -x "$deb" "$work/unpacked"
check grep -q '^Exec=/usr/bin/vexmora %u$' "$work/unpacked/usr/share/applications/vexmora.desktop"
help="$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$work/unpacked/usr/bin/vexmora" --help)" || {
  echo "FAILED: the packaged vexmora --help" >&2
  fail=1
}
check grep -q 'capture' <<<"$help"
exit $fail
