#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian's packages.
# Safe to run again: it only adds what is missing.
set -euo pipefail

# Prints, as deb822 stanzas, deb-src twins of the "deb" entries that apt
# reads under the folder $1 (sources.list, sources.list.d/*.list and
# *.sources; files under other names are off, as they are for apt), keeping
# only the suites of this system's release ("bookworm", "bookworm-updates",
# ...): a third party's repository gives no Debian sources. Entries that
# already carry their deb-src, disabled stanzas and our own file are left
# out. When no suite matches the release (or it is unknown), every entry is
# taken. Hosts, keys and components are the machine's own.
derive_source_entries() {
  local etc=$1 codename=""
  codename=$(. "${QE_OS_RELEASE:-/etc/os-release}" 2>/dev/null && printf '%s' "${VERSION_CODENAME:-}") || true
  local files=()
  [ -f "$etc/sources.list" ] && files+=("$etc/sources.list")
  local f
  for f in "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$(basename "$f")" != qe-deb-src.sources ] && files+=("$f")
  done
  [ "${#files[@]}" -gt 0 ] || return 0
  local out="" match
  for match in 1 0; do
    [ -z "$out" ] || break
    out=$(awk -v codename="$codename" -v match_release="$match" -f - "${files[@]}" <<'AWK'
function release_suite(s) { return codename == "" || s == codename || index(s, codename "-") == 1 }
function has_word(list, w,   n, a, i) { n = split(list, a, /[ \t]+/); for (i = 1; i <= n; i++) if (a[i] == w) return 1; return 0 }
# One stanza of a .sources file, gathered in lines[1..count].
function flush_stanza(   i, key, value, types, suites, enabled, kept, n, a, out, first) {
  if (count == 0) return
  types = ""; suites = ""; enabled = "yes"
  for (i = 1; i <= count; i++) {
    if (lines[i] ~ /^[ \t]/ || lines[i] !~ /:/) continue
    key = tolower(substr(lines[i], 1, index(lines[i], ":") - 1))
    value = substr(lines[i], index(lines[i], ":") + 1); gsub(/^[ \t]+|[ \t]+$/, "", value)
    if (key == "types") types = value
    else if (key == "suites") suites = value
    else if (key == "enabled") enabled = tolower(value)
  }
  if (enabled == "no" || !has_word(types, "deb") || has_word(types, "deb-src")) { count = 0; return }
  kept = ""; n = split(suites, a, /[ \t]+/)
  for (i = 1; i <= n; i++) if (a[i] != "" && (!match_release || release_suite(a[i]))) kept = kept (kept == "" ? "" : " ") a[i]
  if (kept == "") { count = 0; return }
  out = "Types: deb-src"; skip = 0
  for (i = 1; i <= count; i++) {
    if (lines[i] ~ /^[ \t]/) { if (!skip) out = out "\n" lines[i]; continue }
    key = tolower(substr(lines[i], 1, index(lines[i], ":") - 1)); skip = 0
    if (key == "types" || key == "architectures") { skip = 1; continue }
    if (key == "suites") { out = out "\nSuites: " kept; continue }
    out = out "\n" lines[i]
  }
  stanzas[++nstanzas] = out
  count = 0
}
# A one-line entry: "deb [opt=value ...] uri suite component...".
function one_line(line,   n, a, i, opts, uri, suite, comps, out, kv, key) {
  sub(/#.*/, "", line)
  if (line ~ /\[/) { opts = substr(line, index(line, "[") + 1); opts = substr(opts, 1, index(opts, "]") - 1); line = substr(line, index(line, "]") + 1) } else { sub(/^[ \t]*deb[ \t]+/, "", line); opts = "" }
  sub(/^[ \t]*deb[ \t]+/, "", line)
  n = split(line, a, /[ \t]+/); i = 1; while (i <= n && a[i] == "") i++
  uri = a[i]; suite = a[i + 1]; comps = ""
  for (i = i + 2; i <= n; i++) if (a[i] != "") comps = comps (comps == "" ? "" : " ") a[i]
  if (uri == "" || suite == "" || (match_release && !release_suite(suite))) return
  if (seen_src[uri " " suite]) return
  out = "Types: deb-src\nURIs: " uri "\nSuites: " suite
  if (comps != "") out = out "\nComponents: " comps
  n = split(opts, a, /[ \t]+/)
  for (i = 1; i <= n; i++) {
    if (index(a[i], "=") == 0) continue
    key = substr(a[i], 1, index(a[i], "=") - 1); kv = substr(a[i], index(a[i], "=") + 1)
    if (key == "signed-by") out = out "\nSigned-By: " kv
    else if (key == "trusted") out = out "\nTrusted: " kv
  }
  stanzas[++nstanzas] = out
}
FNR == 1 { flush_stanza(); deb822 = FILENAME ~ /\.sources$/ }
deb822 && /^[ \t]*#/ { next }
deb822 && /^[ \t]*$/ { flush_stanza(); next }
deb822 { lines[++count] = $0; next }
/^[ \t]*deb-src[ \t]/ { l = $0; sub(/\[[^]]*\]/, "", l); split(l, b, /[ \t]+/); j = 1; while (b[j] == "" || b[j] == "deb-src") j++; seen_src[b[j] " " b[j + 1]] = 1; next }
/^[ \t]*deb[ \t]/ { pending[++npending] = $0; next }
END {
  flush_stanza()
  for (p = 1; p <= npending; p++) one_line(pending[p])
  for (i = 1; i <= nstanzas; i++) printf "%s%s\n", (i > 1 ? "\n" : ""), stanzas[i]
}
AWK
)
  done
  printf '%s' "$out"
}

if [ "${1:-}" = --print-sources ]; then
  derive_source_entries "${2:-/etc/apt}"
  echo
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  exec sudo -E "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive

packages=(
  cmake make ninja-build python3 zip unzip file
  python3-pil python3-cryptography
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  libz-mingw-w64-dev
  wine wine32:i386 wine64
  xvfb xauth x11-utils xdotool imagemagick
  fonts-wqy-microhei
  googletest
  openssl osslsigncode
  dpkg-dev
)

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi

# Source entries, so that zlib's source package (for minizip) can be fetched:
# the machine's own package sources of its release, as deb-src.
src_list=/etc/apt/sources.list.d/qe-deb-src.sources
derived=$(derive_source_entries /etc/apt)
if [ -z "$derived" ]; then
  # Nothing to add: fine when the machine lists source entries of its own.
  if [ -f "$src_list" ]; then
    rm -f "$src_list"
    need_update=1
  fi
  if ! grep -qsE '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
      /etc/apt/sources.list.d/*.sources; then
    echo "install-deps: no package source is configured to take zlib's source from; add a deb-src entry" >&2
    exit 1
  fi
elif [ ! -f "$src_list" ] || [ "$(cat "$src_list")" != "$derived" ]; then
  printf '%s\n' "$derived" >"$src_list"
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ] || [ "$need_update" -eq 1 ]; then
  apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The posix thread model: std::thread and friends need it.
update-alternatives --set i686-w64-mingw32-g++ /usr/bin/i686-w64-mingw32-g++-posix >/dev/null
update-alternatives --set i686-w64-mingw32-gcc /usr/bin/i686-w64-mingw32-gcc-posix >/dev/null
update-alternatives --set x86_64-w64-mingw32-g++ /usr/bin/x86_64-w64-mingw32-g++-posix >/dev/null
update-alternatives --set x86_64-w64-mingw32-gcc /usr/bin/x86_64-w64-mingw32-gcc-posix >/dev/null

