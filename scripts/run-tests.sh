#!/usr/bin/env bash
# Runs every test of a build tree under Wine, in a throwaway prefix on its
# own virtual display, with the local portal serving on 127.0.0.1.
set -euo pipefail
build=${1:-build/i686}
here=$(cd "$(dirname "$0")" && pwd)
export QE_PORTAL_PIDFILE=/tmp/qe-portal-test.$$.pid
# The update sites the build wrote for the update tests, served under /update/.
export QE_PORTAL_UPDATE_DIR=${QE_PORTAL_UPDATE_DIR:-$(cd "$build" && pwd)/update-sites}
# Crash reports the portal receives land here; tests read them back.
export QE_PORTAL_CRASH_DIR=${QE_PORTAL_CRASH_DIR:-$(cd "$build" && pwd)/crash-reports}
# The portal listens where the build under test expects it.
port=$(sed -n 's/^QE_LOCAL_PORTAL:STRING=.*:\([0-9][0-9]*\)$/\1/p' "$build/CMakeCache.txt" 2>/dev/null)
"$here/portal.sh" start ${port:-8480}
trap '"$here/portal.sh" stop' EXIT
"$here/wine-env.sh" -- ctest --test-dir "$build" --output-on-failure --timeout 600 "${@:2}"
