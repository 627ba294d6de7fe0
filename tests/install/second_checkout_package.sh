#!/usr/bin/env bash
# The second of the two builds the reproducible-package check compares:
# second_checkout_package.sh <source dir> <build dir> <version>.
# Clones the commit of <source dir> into a second folder of another name and
# length (inside the build tree), adds the source tree's uncommitted changes
# and the new files git would list, configures it as <build dir> was
# configured and packages it as the README does, which builds only what the
# package installs (from ccache where the first build filled it, all of it
# where ccache is off or missing, as in CI). Leaves the package as
# <build dir>/reproducible-package/second.deb for
# reproducible_package_check.sh, which compares it with the package of
# <build dir> itself. It never touches <build dir> beyond reading its cache,
# so it runs from the start of a run, beside the tests that use that tree.
set -euo pipefail
source="$1" build="$2" version="$3"
deb="vexmora_${version}_$(dpkg --print-architecture).deb"
place="$build/reproducible-package"
second="$place/second-checkout-of-vexmora"
rm -rf "$place"
mkdir -p "$place"
# The second tree goes once its package is out (it holds a whole build);
# VEX_KEEP_REPRODUCIBLE=1 keeps it, to compare the trees after a failure.
trap '[ "${VEX_KEEP_REPRODUCIBLE:-}" = 1 ] || rm -rf "$second"' EXIT
started=$SECONDS
phase() { echo "$1: $((SECONDS - started)) s"; }

# As the Makefile has ccache: paths under its base folder (the checkout's
# parent, which holds the second checkout too) are hashed relative to the
# build tree, and files just checked out count as any other.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$source")}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# It compiles for a quarter of an hour on a two-core machine without ccache,
# beside tests that wait for a program to answer in time: it takes only the
# processor time they leave, on every core it may run on (the package's build
# runs the build tool without a job count of its own).
export CMAKE_BUILD_PARALLEL_LEVEL="${VEX_REPRODUCIBLE_JOBS:-$(nproc)}"
renice -n 19 -p $$ >/dev/null 2>&1 || true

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
cp "$second/build/$deb" "$place/second.deb"
phase "the second tree built and packaged"
