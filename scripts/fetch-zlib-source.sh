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

# A mirror may list a source version (a security update, say) whose files it
# does not serve: take the newest version whose files can be fetched.
fetch() {
  apt-get source --download-only "$1" >/dev/null 2>&1 && return 0
  rm -f zlib_*
  return 1
}
fetch_any() {
  fetch zlib && return 0
  local v
  for v in $(apt-cache showsrc zlib 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V); do
    fetch "zlib=$v" && return 0
  done
  return 1
}
if ! fetch_any; then
  [ "$(id -u)" -eq 0 ] && apt-get update -qq
  fetch_any || { echo "fetch-zlib-source: no version of zlib's source package could be fetched" >&2; exit 1; }
fi
dsc=$(ls zlib_*.dsc | head -n 1)
dpkg-source --no-check -x "$dsc" >/dev/null
ls -d "$dest"/zlib-*/contrib/minizip
