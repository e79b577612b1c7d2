#!/usr/bin/env bash
# Registry settings for a test or run prefix ($WINEPREFIX must be set).
set -euo pipefail
reg=$(mktemp /tmp/qe-prefix.XXXXXX.reg)
trap 'rm -f "$reg"' EXIT
font="WenQuanYi Micro Hei"
# UTF-16 .reg file, so the Chinese family names arrive intact whatever the locale.
iconv -f UTF-8 -t UTF-16 >"$reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]
"Auto"="0"
"Debugger"=""

[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]
"微软雅黑"="$font"
"Microsoft YaHei"="$font"
"宋体"="$font"
"SimSun"="$font"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]
"微软雅黑"="$font"
"宋体"="$font"
"MS Shell Dlg"="Tahoma"

[HKEY_CURRENT_USER\\Software\\Wine\\MSHTML]
"GeckoUrl"=""
"GeckoCabDir"=""
REG
wine regedit /S "$reg" >/dev/null 2>&1 </dev/null
wineserver -w
