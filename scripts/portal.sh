#!/usr/bin/env bash
# Starts or stops the local portal in the background.
#   scripts/portal.sh start [PORT]   scripts/portal.sh stop
# QE_PORTAL_UPDATE_DIR, when set, is the folder the portal serves under /update/;
# QE_PORTAL_CRASH_DIR the folder where it stores crash reports.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
pidfile=${QE_PORTAL_PIDFILE:-/tmp/qe-portal.pid}
case "${1:-}" in
  start)
    port=${2:-8480}
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then exit 0; fi
    python3 "$here/tools/portal/portal.py" --port "$port" --pidfile "$pidfile" \
      --update-dir "${QE_PORTAL_UPDATE_DIR:-}" --crash-dir "${QE_PORTAL_CRASH_DIR:-}" >/tmp/qe-portal.log 2>&1 &
    pid=$!
    for _ in $(seq 1 50); do
      # Another program answering on the port is not our portal: ours writes
      # its pid file once it listens.
      kill -0 "$pid" 2>/dev/null || { echo "portal could not start (port $port taken?); see /tmp/qe-portal.log" >&2; exit 1; }
      [ "$(cat "$pidfile" 2>/dev/null)" = "$pid" ] && python3 - "$port" <<'PY' && exit 0
import socket, sys
s = socket.socket()
s.settimeout(0.2)
sys.exit(0 if s.connect_ex(('127.0.0.1', int(sys.argv[1]))) == 0 else 1)
PY
      sleep 0.1
    done
    echo "portal did not start; see /tmp/qe-portal.log" >&2
    exit 1 ;;
  stop)
    if [ -f "$pidfile" ]; then kill "$(cat "$pidfile")" 2>/dev/null || true; rm -f "$pidfile"; fi ;;
  *) echo "usage: $0 start [PORT] | stop" >&2; exit 2 ;;
esac
