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

# One attempt, from a clean slate: a failed one may leave a .dsc without its
# tarballs.
fetch() {
  rm -f zlib_*
  apt-get source --download-only "$1" >/dev/null 2>&1
}
# The newest source first. A mirror may lack an update's files (its pool
# not mirrored): then the versions the sources list, newest first.
fetch zlib || { apt-get update -qq >/dev/null 2>&1 || true; fetch zlib; } || {
  fetched=0
  for version in $(apt-cache showsrc zlib 2>/dev/null | awk '/^Version:/ {print $2}' | sort -u -V -r); do
    if fetch "zlib=$version"; then
      fetched=1
      break
    fi
  done
  if [ "$fetched" -eq 0 ]; then
    echo "fetch-zlib-source: zlib's source package could not be fetched; run scripts/install-deps.sh" >&2
    exit 1
  fi
}
dsc=$(ls zlib_*.dsc | head -n 1)
dpkg-source --no-check -x "$dsc" >/dev/null
ls -d "$dest"/zlib-*/contrib/minizip
