#!/usr/bin/env bash
# One commit built in two folders makes the same package, byte for byte:
# reproducible_package_check.sh <build dir> <version>.
# Compares the package of <build dir>, as the package test made it (which
# also proves that packaging that tree again makes the same bytes), with the
# package second_checkout_package.sh built from the same commit in a second
# folder, <build dir>/reproducible-package/second.deb. Either build is the
# build a person makes: the tree `make build` built, and a fresh clone
# configured alike and packaged as the README does.
set -euo pipefail
build="$1" version="$2"
deb="vexmora_${version}_$(dpkg --print-architecture).deb"
place="$build/reproducible-package"
first="$build/$deb" second="$place/second.deb"
# VEX_KEEP_REPRODUCIBLE=1 keeps the second tree and both packages unpacked
# after a failure, to compare them.
trap '[ $? -ne 0 ] && [ "${VEX_KEEP_REPRODUCIBLE:-}" = 1 ] || rm -rf "$place"' EXIT
[ -f "$first" ] || { echo "no $first: the package test makes it" >&2; exit 1; }
[ -f "$second" ] || { echo "no $second: install_second_checkout_package makes it" >&2; exit 1; }

if cmp "$first" "$second"; then
  echo "the same package from $build and a second checkout's build"
  exit 0
fi
echo "FAILED: the second folder's build of the commit made another package" >&2
dpkg-deb -R "$first" "$place/one"
dpkg-deb -R "$second" "$place/two"
diff -rq "$place/one" "$place/two" >&2 || true
while read -r _ one _ two _; do
  if [ "$(head -c 4 "$one" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    echo "${one#"$place/one"}: build id $(readelf -n "$one" | sed -n 's/.*Build ID: //p') and $(readelf -n "$two" | sed -n 's/.*Build ID: //p')" >&2
  fi
done < <(diff -rq "$place/one" "$place/two" 2>/dev/null | grep '^Files ' || true)
exit 1
