#!/usr/bin/env bash
# Runs every test of a build tree under Wine, in a throwaway prefix on its
# own virtual display.
set -euo pipefail
build=${1:-build/i686}
here=$(cd "$(dirname "$0")" && pwd)
"$here/wine-env.sh" -- ctest --test-dir "$build" --output-on-failure --timeout 600 "${@:2}"
