#!/usr/bin/python3
"""tools/update/report.py on an access log as a web server writes it: the
clients' manifest requests counted per running version and per outcome;
signatures, binaries, other pages and broken lines passed over."""
import os
import subprocess
import sys
import tempfile

REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'update', 'report.py')

LOG = '''\
10.0.0.1 - - [13/Dec/2026:10:00:00 +0000] "GET /qe/manifest?running=1.1.5.1&outcome=none HTTP/1.1" 200 300
10.0.0.1 - - [13/Dec/2026:10:00:01 +0000] "GET /qe/manifest.sig HTTP/1.1" 200 64
10.0.0.2 - - [13/Dec/2026:10:00:02 +0000] "GET /qe/manifest?running=1.1.5.1&outcome=staged&release=1.1.6.0 HTTP/1.1" 200 300
10.0.0.3 - - [13/Dec/2026:10:00:03 +0000] "GET /qe/manifest?running=1.1.6.0&outcome=applied&release=1.1.6.0 HTTP/1.1" 200 300 "-" "Mozilla/4.0"
10.0.0.4 - - [13/Dec/2026:10:00:04 +0000] "GET /qe/manifest?running=1.1.6.0&outcome=applied&release=1.1.6.0 HTTP/1.1" 304 0
10.0.0.5 - - [13/Dec/2026:10:00:05 +0000] "GET /qe/manifest?running=1.1.5.1&outcome=rolled-back-crash&release=1.1.6.0 HTTP/1.1" 200 300
10.0.0.6 - - [13/Dec/2026:10:00:06 +0000] "GET /qe/manifest?running=1.1.5.1&outcome=refused&reason=signature HTTP/1.1" 200 300
10.0.0.7 - - [13/Dec/2026:10:00:07 +0000] "GET /qe/qe-1.1.6.0.exe HTTP/1.1" 200 3000000
10.0.0.8 - - [13/Dec/2026:10:00:08 +0000] "GET /qe/manifest HTTP/1.1" 200 300
10.0.0.9 - - [13/Dec/2026:10:00:09 +0000] "GET /qe/manifest?running=<script>&outcome=none HTTP/1.1" 200 300
this line is not a log line at all
10.0.0.10 - - [13/Dec/2026:10:00:10 +0000] "POST /qe/manifest?running=1.1.5.1&outcome=none HTTP/1.1" 200 300
'''

EXPECTED = '''\
Versions running (manifest requests)
version           requests
1.1.6.0                  2
1.1.5.1                  4

Outcomes per version (the release an outcome concerns, else the running one)
version         outcome                       requests
1.1.6.0         staged                               1
1.1.6.0         rolled-back-crash                    1
1.1.6.0         applied                              2
1.1.5.1         refused: signature                   1
1.1.5.1         none                                 1
'''


def main():
    with tempfile.TemporaryDirectory() as root:
        log = os.path.join(root, 'access.log')
        with open(log, 'w') as f:
            f.write(LOG)
        result = subprocess.run([sys.executable, REPORT, log], capture_output=True, text=True)
        missing = subprocess.run([sys.executable, REPORT, os.path.join(root, 'none.log')], capture_output=True)
    failures = []
    if result.returncode != 0 or result.stdout != EXPECTED:
        failures.append(f'report.py printed (exit {result.returncode}):\n{result.stdout}{result.stderr}')
    if missing.returncode == 0:
        failures.append('report.py read a missing log without complaint')
    for failure in failures:
        print('FAIL', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
