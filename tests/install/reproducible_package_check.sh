#!/usr/bin/env bash
# One commit built in two folders makes the same package, byte for byte:
# reproducible_package_check.sh <source dir> <build dir> <version>.
# Packages <build dir> (in a built tree only the package is made), then clones
# the same commit into a second folder of another name and length (inside the
# build tree), adds the source tree's uncommitted changes, configures it as
# the first build tree was configured and packages it as the README does:
# that builds only what the package installs, from ccache where the first
# build filled it (all of it where ccache is off or missing, as in CI). The
# two packages must be the same bytes.
set -euo pipefail
source="$1" build="$2" version="$3"
deb="vexmora_${version}_$(dpkg --print-architecture).deb"
place="$build/reproducible-package"
second="$place/second-checkout-of-vexmora"
rm -rf "$place"
mkdir -p "$place"
# VEX_KEEP_REPRODUCIBLE=1 keeps both trees after a failure, to compare them.
trap '[ $? -ne 0 ] && [ "${VEX_KEEP_REPRODUCIBLE:-}" = 1 ] || rm -rf "$place"' EXIT
started=$SECONDS
phase() { echo "$1: $((SECONDS - started)) s"; }

# As the Makefile has ccache: paths under its base folder (the checkout's
# parent, which holds the second checkout too) are hashed relative to the
# build tree, and files just checked out count as any other.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$source")}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# The package's build runs the build tool without a job count of its own.
export CMAKE_BUILD_PARALLEL_LEVEL="${VEX_REPRODUCIBLE_JOBS:-2}"
# It compiles for a quarter of an hour on a two-core machine without ccache,
# beside tests that wait for a program to answer in time: it takes only the
# processor time they leave.
renice -n 19 -p $$ >/dev/null 2>&1 || true

cmake --build "$build" --target package >"$place/first.log" 2>&1 || { cat "$place/first.log" >&2; exit 1; }
[ -f "$build/$deb" ] || { echo "no $build/$deb" >&2; cat "$place/first.log" >&2; exit 1; }
cp "$build/$deb" "$place/first.deb"
phase "the first tree packaged"

# The same commit, sharing the objects of the source's repository; then the
# changes not committed yet, and the new files git would list.
git clone -q --shared --no-checkout "$source" "$second"
git -C "$second" checkout -q --detach "$(git -C "$source" rev-parse HEAD)"
git -C "$source" diff --binary HEAD >"$place/changes.diff"
if [ -s "$place/changes.diff" ]; then
  git -C "$second" apply --binary "$place/changes.diff"
fi
(cd "$source" && git ls-files -z --others --exclude-standard | tar --null -T - -cf -) | tar -C "$second" -xf -

# Configured as the first build tree was, with the README's layout.
options=()
while IFS= read -r entry; do
  options+=("-D$entry")
done < <(grep -E '^(CMAKE_BUILD_TYPE|VEX_HARDENING|VEXMORA_UPDATE_[A-Z_]+|CMAKE_C_COMPILER|CMAKE_CXX_COMPILER):' \
  "$build/CMakeCache.txt")
generator="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")"
cmake -S "$second" -B "$second/build" -G "$generator" "${options[@]}" >"$place/second.log" 2>&1 ||
  { cat "$place/second.log" >&2; exit 1; }
phase "the second tree configured"
cmake --build "$second/build" --target package >>"$place/second.log" 2>&1 ||
  { cat "$place/second.log" >&2; exit 1; }
[ -f "$second/build/$deb" ] || { echo "no $second/build/$deb" >&2; cat "$place/second.log" >&2; exit 1; }
phase "the second tree built and packaged"

if cmp "$place/first.deb" "$second/build/$deb"; then
  echo "the same package from $build and $second/build"
  exit 0
fi
echo "FAILED: the second folder's build of the commit made another package" >&2
dpkg-deb -R "$place/first.deb" "$place/one"
dpkg-deb -R "$second/build/$deb" "$place/two"
diff -rq "$place/one" "$place/two" >&2 || true
while read -r _ one _ two _; do
  if [ "$(head -c 4 "$one" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    echo "${one#"$place/one"}: build id $(readelf -n "$one" | sed -n 's/.*Build ID: //p') and $(readelf -n "$two" | sed -n 's/.*Build ID: //p')" >&2
  fi
done < <(diff -rq "$place/one" "$place/two" 2>/dev/null | grep '^Files ' || true)
exit 1
