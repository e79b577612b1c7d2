#!/usr/bin/env bash
# The package-source entries scripts/install-deps.sh derives from a
# machine's apt configuration: planted configurations, the entries expected.
set -euo pipefail

script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The script itself names no host: every entry comes from the machine. (An
# older script without the derivation would go on to install: stop here.)
if grep -nE '(https?|ftp)://' "$script"; then
  echo "FAIL the install script names a host"
  exit 1
fi

# check NAME CODENAME EXPECTED: runs the derivation on $work/NAME/etc.
check() {
  local name=$1 codename=$2 expected=$3 got
  printf 'VERSION_CODENAME=%s\n' "$codename" >"$work/$name/os-release"
  got=$(QE_OS_RELEASE="$work/$name/os-release" bash "$script" --print-sources "$work/$name/etc")
  if [ "$got" != "$expected" ]; then
    echo "FAIL $name"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") || true
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

plant() { mkdir -p "$work/$1/etc/sources.list.d"; cat >"$work/$1/etc/$2"; }

# deb822 files: the release's suites of each enabled deb stanza, with their
# own host and key (a key written inline too); a third party's suite, a
# disabled stanza, a stanza with its deb-src, a switched-off file and our
# own earlier file give nothing.
plant deb822 sources.list.d/system.sources <<'SRC'
# the system's
Types: deb
URIs: http://mirror.one.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Architectures: amd64
Signed-By: /usr/share/keyrings/one.gpg

Types: deb
URIs: http://mirror.one.example/debian-security
Suites: bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
Enabled: no
URIs: http://off.example/debian
Suites: bookworm
Components: main

Types: deb deb-src
URIs: http://both.example/debian
Suites: bookworm
Components: main
SRC
plant deb822 sources.list.d/vendor.sources <<'SRC'
Types: deb
URIs: https://vendor.example/node
Suites: nodistro
Components: main
SRC
plant deb822 sources.list.d/old.sources.disabled <<'SRC'
Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
SRC
plant deb822 sources.list.d/qe-deb-src.sources <<'SRC'
Types: deb-src
URIs: http://earlier.example/debian
Suites: bookworm
Components: main
SRC
check deb822 bookworm "Types: deb-src
URIs: http://mirror.one.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/one.gpg

Types: deb-src
URIs: http://mirror.one.example/debian-security
Suites: bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w
 -----END PGP PUBLIC KEY BLOCK-----"

# One-line entries: options kept where they matter to a source entry, an
# entry whose deb-src is there already skipped, comments ignored.
plant oneline sources.list <<'SRC'
# the system's
deb http://mirror.two.example/debian bookworm main  # a note
deb-src http://mirror.two.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/two.gpg] http://mirror.two.example/debian bookworm-updates main non-free
deb https://vendor.example/apt stable main
SRC
plant oneline sources.list.d/security.list <<'SRC'
deb http://mirror.two.example/debian-security/ bookworm-security main
SRC
check oneline bookworm "Types: deb-src
URIs: http://mirror.two.example/debian
Suites: bookworm-updates
Components: main non-free
Signed-By: /usr/share/keyrings/two.gpg

Types: deb-src
URIs: http://mirror.two.example/debian-security/
Suites: bookworm-security
Components: main"

# A release named otherwise in the sources (testing, sid): every entry.
plant unnamed sources.list <<'SRC'
deb http://mirror.three.example/debian sid main
SRC
check unnamed trixie "Types: deb-src
URIs: http://mirror.three.example/debian
Suites: sid
Components: main"

# Nothing configured: nothing derived (the script then stops and says so).
mkdir -p "$work/empty/etc"
check empty bookworm ""

[ "$failures" -eq 0 ]
