#!/usr/bin/env bash
# The part of run-client.sh that runs inside the Wine environment.
set -euo pipefail
downloads="$WINEPREFIX/drive_c/users/Public/Downloads"
mkdir -p "$downloads"
cp "$QE_BUILD/bin/qe.exe" "$downloads/12345_678.exe"
echo "client: $downloads/12345_678.exe (prefix $WINEPREFIX, display $DISPLAY)"
wine "$downloads/12345_678.exe" "$@"
if [ "${QE_VIRTUAL_DISPLAY:-0}" = 1 ]; then
  # No display to look at: give the installed copy time to draw, keep a picture.
  sleep "${QE_SCREENSHOT_DELAY:-10}"
  import -window root "$QE_BUILD/run-screenshot.png"
  echo "screenshot: $QE_BUILD/run-screenshot.png"
  wineserver -k
else
  wineserver -w
fi
