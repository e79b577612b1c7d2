#!/usr/bin/env bash
# Runs the client as a new player would: the local portal starts, and a
# downloaded copy (12345_678.exe) installs itself into a persistent Wine
# prefix under the build folder and starts the installed copy.
# With a display ($DISPLAY) the client stays until you exit it; without one
# it runs on a virtual display, a screenshot is saved and the client ends.
set -euo pipefail
build=$(cd "${1:-build/i686}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/run-prefix"

"$here/portal.sh" start
trap '"$here/portal.sh" stop' EXIT

export QE_USE_DISPLAY=1 QE_BUILD=$build
"$here/wine-env.sh" --prefix "$build/run-prefix" -- "$here/run-client-inside.sh" "${@:2}"
