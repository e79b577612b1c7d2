#!/usr/bin/env bash
# Runs a Windows test program under Wine with Wine's heap checking on:
# freed blocks are filled and checked, so a window object touched after it
# was freed ends the program with an access violation instead of going
# unseen.
#
#   scripts/heap-checked.sh TRACE-FILE wine PROGRAM.exe [ARGS...]
#
# Wine's trace goes to TRACE-FILE: to a file, because sending it to a pipe
# or to nothing changes the timing enough to hide such faults. When the
# program fails, the end of the trace is shown.
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 TRACE-FILE COMMAND..." >&2; exit 2; }
trace=$1
shift
WINEDEBUG=warn+heap,+seh "$@" 2>"$trace"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "--- exit code $rc; the end of Wine's trace ($trace):"
  tail -n 30 "$trace"
fi
exit "$rc"
