#!/usr/bin/env bash
# Fetches zlib's Debian source package (for minizip's unzip sources) into the
# build tree. Never committed; fetched once per build tree.
set -euo pipefail
dest=${1:?usage: fetch-zlib-source.sh DEST_DIR}
mkdir -p "$dest"
if ls -d "$dest"/zlib-*/contrib/minizip >/dev/null 2>&1; then
  exit 0
fi
cd "$dest"
apt-get source --download-only zlib >/dev/null 2>&1 || { apt-get update -qq && apt-get source --download-only zlib >/dev/null; }
dsc=$(ls zlib_*.dsc | head -n 1)
dpkg-source --no-check -x "$dsc" >/dev/null
ls -d "$dest"/zlib-*/contrib/minizip
