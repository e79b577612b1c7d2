#!/usr/bin/env bash
# Runs a command inside a throwaway Wine prefix on its own virtual X display.
#
#   scripts/wine-env.sh [--prefix DIR] [--keep] [--dpi N] [--screen WxH] [--taskbar N] -- COMMAND...
#
# --prefix DIR  use (and keep) this prefix instead of a throwaway one
# --dpi N       the display's scaling: Wine's LogPixels for the prefix
#               (96 = 100 %, 144 = 150 %, 192 = 200 %), read by every
#               Windows process started afterwards
# --screen WxH  the virtual display's size (default 1920x1080, or
#               $QE_SCREEN)
# --taskbar N   a task bar N pixels high along the bottom of the virtual
#               display: the work area Wine reports is the screen less
#               those rows (set as the root window's _NET_WORKAREA, as a
#               desktop's panel would, before any Windows process starts)
# The prefix gets: no runtime/browser-engine install prompts, no crash
# dialog, and the two Chinese UI font families mapped to the installed CJK
# font. A persistent wineserver and Wine's helper processes are started
# once before COMMAND, so each Windows process starts quickly, and stopped
# afterwards. Uses $DISPLAY if QE_USE_DISPLAY=1, else a fresh Xvfb.
set -euo pipefail

prefix=""
keep=0
dpi=""
taskbar=""
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=$2; keep=1; shift 2 ;;
    --keep) keep=1; shift ;;
    --dpi) dpi=$2; shift 2 ;;
    --screen) export QE_SCREEN=$2x24; shift 2 ;;
    --taskbar) taskbar=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--prefix DIR] [--dpi N] [--screen WxH] [--taskbar N] -- COMMAND..." >&2; exit 2; }
case "$dpi" in ''|*[!0-9]*) [ -z "$dpi" ] || { echo "wine-env: --dpi wants a number" >&2; exit 2; } ;; esac
case "$taskbar" in ''|*[!0-9]*) [ -z "$taskbar" ] || { echo "wine-env: --taskbar wants a number" >&2; exit 2; } ;; esac
case "${QE_SCREEN:-1920x1080x24}" in
  [0-9]*x[0-9]*x[0-9]*) ;;
  *) echo "wine-env: --screen wants WIDTHxHEIGHT" >&2; exit 2 ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/qe-wine.XXXXXX)
if [ -z "$prefix" ]; then
  prefix=$work/prefix
fi
export WINEPREFIX=$(mkdir -p "$prefix" && cd "$prefix" && pwd)
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono install prompt; mshtml stays available for the browser control.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=d;winemenubuilder.exe=d}
# UTF-8 so that Wine can give files Chinese names. (A Chinese locale would be
# closer to the players' systems, but then Wine's GDI+ no longer finds the UI
# font families through the prefix's font replacements.)
export LANG=${QE_WINE_LANG:-C.UTF-8}

xvfb_pid=""
cleanup() {
  local rc=$?
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
  if [ "$keep" -eq 0 ]; then rm -rf "$work"; else rm -rf "$work"/xvfb.log; fi
  exit $rc
}
trap cleanup EXIT INT TERM

if [ "${QE_USE_DISPLAY:-0}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${QE_SCREEN:-1920x1080x24}" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n" QE_VIRTUAL_DISPLAY=1; break; fi
    xvfb_pid=""
  done
  [ -n "$xvfb_pid" ] || { echo "wine-env: could not start Xvfb" >&2; exit 1; }
fi

if [ -n "$taskbar" ]; then
  # Only on our own display: a real desktop's panel owns the property.
  [ -n "$xvfb_pid" ] || { echo "wine-env: --taskbar needs the virtual display" >&2; exit 2; }
  screen=${QE_SCREEN:-1920x1080x24}
  width=${screen%%x*}
  rest=${screen#*x}
  height=${rest%%x*}
  [ "$taskbar" -lt "$height" ] || { echo "wine-env: --taskbar must be less than the screen's height" >&2; exit 2; }
  # x, y, width, height of the work area. Xvfb runs with -noreset, so the
  # property stays after xprop disconnects.
  xprop -root -format _NET_WORKAREA 32c -set _NET_WORKAREA "0,0,$width,$((height - taskbar))"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 </dev/null || true
  wineserver -w
  # Wine links the profile's Desktop, Documents, ... to the host's home, which
  # every prefix shares: shortcuts one run installs would show up in another.
  # Each prefix gets folders of its own.
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    [ -L "$link" ] && rm "$link" && mkdir "$link"
  done
  "$here/wine-prefix-settings.sh"
fi

wineserver -p
# On a virtual display with no window manager, managed windows make Wine
# wait seconds for every hide; a real desktop keeps its manager.
managed=N
[ -z "$xvfb_pid" ] && managed=Y
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d $managed /f </dev/null >/dev/null 2>&1 || true
# The prefix keeps its DPI until told otherwise: a run without --dpi puts
# back 96 in a kept prefix.
if [ -n "$dpi" ] || [ "$keep" -eq 1 ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${dpi:-96}" /f </dev/null >/dev/null 2>&1 || true
fi
"$@"
