#!/usr/bin/env bash
# The installed tree as a desktop and a user meet it: install_tree_check.sh
# <prefix> <package version> (installed by the install_tree_setup test). Every file is where the
# freedesktop specifications look for it, the desktop entries and the
# AppStream file validate without a remark, the entries run the installed
# executables and claim no other program's file types, the icons have their
# sizes, the manual page lists every command, and the installed program
# answers --help.
set -euo pipefail
prefix="$1" package_version="$2"
fail=0
check() { if ! "$@"; then echo "FAILED: $*" >&2; fail=1; fi; }
has_file() { [ -f "$prefix/$1" ] || { echo "missing: $prefix/$1" >&2; return 1; }; }

metainfo="$prefix/share/metainfo/com.vexmora.vexmora.metainfo.xml"
for f in bin/vexmora libexec/vexmora/vexmora-pin-files lib/vexmora/modules/vexmora-markdown-engine.so \
         lib/vexmora/modules/vexmora-text-recognition.so share/applications/vexmora.desktop \
         share/applications/vexmora-pin-files.desktop share/icons/hicolor/scalable/apps/vexmora.svg \
         share/metainfo/com.vexmora.vexmora.metainfo.xml share/vexmora/VERSION share/doc/vexmora/copyright \
         share/man/man1/vexmora.1.gz lib/mime/packages/vexmora-pin-files; do
  check has_file "$f"
done
check test -x "$prefix/bin/vexmora"
# The file manager's helper is internal: not on PATH.
check test -x "$prefix/libexec/vexmora/vexmora-pin-files"
check test ! -e "$prefix/bin/vexmora-pin-files"
# The program's modules are shared objects it loads, not programs.
check test ! -x "$prefix/lib/vexmora/modules/vexmora-markdown-engine.so"
check test ! -x "$prefix/lib/vexmora/modules/vexmora-text-recognition.so"
# An empty mailcap entry list: update-mime makes no mailcap entry of the helper.
check test ! -s "$prefix/lib/mime/packages/vexmora-pin-files"

# The PNG icons: a PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/vexmora.png"
  if check has_file "share/icons/hicolor/${size}x${size}/apps/vexmora.png"; then
    dims="$(od -An -v -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')"
    check test "$dims" = "0 0 $((size >> 8)) $((size & 255)) 0 0 $((size >> 8)) $((size & 255))"
  fi
done
check grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/vexmora.svg"

# Validation passes with nothing to remark, not even a hint.
quiet() { local out; out="$("$@" 2>&1)" || { printf '%s\n' "$out" >&2; return 1; }; [ -z "$out" ] || { printf '%s\n' "$out" >&2; return 1; }; }
for entry in "$prefix"/share/applications/*.desktop; do
  check quiet desktop-file-validate "$entry"
  check grep -q '^Categories=Graphics;$' "$entry"
  check grep -q '^Keywords=.' "$entry"
done
pedantic="$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)" || { echo "FAILED: appstreamcli validate" >&2; fail=1; }
if grep -E '^[EWIP]: ' <<<"$pedantic" >&2; then echo "FAILED: appstreamcli --pedantic has remarks" >&2; fail=1; fi
check grep -q '<id>com.vexmora.vexmora</id>' "$metainfo"
check grep -q '<id>com.vexmora.Vexmora</id>' "$metainfo"
check grep -q '<keyword>screenshot</keyword>' "$metainfo"
# The release notes name the distribution the package is built for.
check grep -q 'Debian 12 (bookworm)' "$metainfo"

# The entries start the installed executables: Exec's first argument, with
# the desktop-entry quoting undone, is the file under the prefix.
exec_program() {
  local value
  value="$(grep -m1 "^Exec=" "$1" | cut -d= -f2-)"
  # A quoted argument: the string escapes first (\\ -> \), then the quoting.
  if [[ "$value" == \"* ]]; then
    value="${value//\\\\/\\}"
    value="${value#\"}"
    value="${value%%\" %*}"
    value="$(printf '%s' "$value" | sed -e 's/\\\(["`$\\]\)/\1/g' -e 's/%%/%/g')"
  else
    value="${value%% *}"
  fi
  printf '%s' "$value"
}
check test "$(exec_program "$prefix/share/applications/vexmora.desktop")" = "$prefix/bin/vexmora"
check test "$(exec_program "$prefix/share/applications/vexmora-pin-files.desktop")" = "$prefix/libexec/vexmora/vexmora-pin-files"
check grep -qx 'MimeType=x-scheme-handler/vexmora;' "$prefix/share/applications/vexmora.desktop"
check grep -q '^Exec=.* %u$' "$prefix/share/applications/vexmora.desktop"
check grep -qx 'Name=Use Vexmora Pin' "$prefix/share/applications/vexmora-pin-files.desktop"
check grep -qx 'Icon=vexmora' "$prefix/share/applications/vexmora.desktop"
# No desktop action: the helper's own entry serves "Open With".
check test -z "$(grep '^Actions=\|^\[Desktop Action' "$prefix/share/applications/vexmora.desktop")"
# The helper is an "Open With" choice for images only.
check grep -qx 'MimeType=image/png;image/jpeg;image/gif;image/webp;image/tiff;image/bmp;' \
  "$prefix/share/applications/vexmora-pin-files.desktop"
check grep -q '<launchable type="desktop-id">vexmora.desktop</launchable>' "$metainfo"

version="$(cat "$prefix/share/vexmora/VERSION")"
check grep -q "<release version=\"$version\"" "$metainfo"
# The newest release is this build's version (a snapshot above the release
# it follows), as in the change log, the manual page and --version.
check test "$(grep -m1 -o '<release version="[^"]*"' "$metainfo")" = "<release version=\"$package_version\""
check test "$(gzip -dc "$prefix/share/doc/vexmora/changelog.gz" | head -n1)" = "vexmora ($package_version) bookworm; urgency=medium"
check grep -qF "\"Vexmora $(sed 's/-/\\-/g' <<<"$package_version")\"" <(gzip -dc "$prefix/share/man/man1/vexmora.1.gz" | head -n1)
check test "$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/bin/vexmora" --version)" = "vexmora $package_version"

# The defaults of folders, text and PDF files stay another program's: with
# only this prefix's entries, xdg-mime names no default for them, and the
# helper stays among the applications for a PNG.
mime_home="$(mktemp -d)"
trap 'rm -rf "$mime_home"' EXIT
cp -r "$prefix/share/applications" "$mime_home/applications"
update-desktop-database "$mime_home/applications"
for type in inode/directory text/plain application/pdf application/octet-stream; do
  answer="$(env XDG_DATA_HOME="$mime_home/none" XDG_DATA_DIRS="$mime_home" XDG_CONFIG_HOME="$mime_home/none" \
            XDG_CONFIG_DIRS="$mime_home/none" XDG_CURRENT_DESKTOP= xdg-mime query default "$type")"
  check test -z "$answer"
done
check grep -q '^image/png=.*vexmora-pin-files.desktop' "$mime_home/applications/mimeinfo.cache"

# The manual page lists every command of the reference, as man(7) text.
manual="$(gzip -dc "$prefix/share/man/man1/vexmora.1.gz")"
check grep -q '^\.TH VEXMORA 1 ' <<<"$manual"
usages="$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/bin/vexmora" --help-json |
          sed -n 's/^    {"category": "[^"]*", "name": "[^"]*", "usage": "\([^"]*\)".*/\1/p')"
check test "$(wc -l <<<"$usages")" -ge 36
while IFS= read -r usage; do
  check grep -qF ".B $(sed -e 's/\\/\\e/g' -e 's/-/\\-/g' <<<"$usage")" <<<"$manual"
done <<<"$usages"

# The installed program answers --help and --help-json without a display.
help="$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/bin/vexmora" --help)" || { echo "FAILED: vexmora --help" >&2; fail=1; }
check grep -q 'capture' <<<"$help"
check env -u DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/bin/vexmora" --help-json >/dev/null

exit $fail
