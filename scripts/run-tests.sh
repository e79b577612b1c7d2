#!/usr/bin/env bash
# Runs every test of a build tree under Wine, in a throwaway prefix on its
# own virtual display, with the local portal serving on 127.0.0.1.
set -euo pipefail
build=${1:-build/i686}
here=$(cd "$(dirname "$0")" && pwd)
export QE_PORTAL_PIDFILE=/tmp/qe-portal-test.$$.pid
"$here/portal.sh" start
trap '"$here/portal.sh" stop' EXIT
"$here/wine-env.sh" -- ctest --test-dir "$build" --output-on-failure --timeout 600 "${@:2}"
