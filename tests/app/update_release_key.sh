#!/bin/sh
# Makes a fresh release key with scripts/sign-update-manifest and the header
# that builds the update anchors with its public key, as a release maker's
# build would: update_release_key.sh <source dir> <output dir>
set -eu
source_dir="$1" out="$2"
mkdir -p "$out"
rm -f "$out/release_key.pem"
key="$("$source_dir/scripts/sign-update-manifest" new-key "$out/release_key.pem")"
cat >"$out/update_release_anchors.h" <<HEADER
#define VEXMORA_UPDATE_URL "https://updates.example.org/api/app/update/product/vexmora"
#define VEXMORA_UPDATE_DOMAIN "example.org"
#define VEXMORA_UPDATE_PUBLIC_KEY "$key"
HEADER
