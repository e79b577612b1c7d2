#!/usr/bin/env python3
"""The build's check of the update values (cmake/UpdateValues.cmake): the
repository's test key only with the local portal, a key of 128 hex digits,
an http(s) address. Each case runs the check alone in CMake's script mode.

    update_values_test.py CMAKE
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'cmake', 'UpdateValues.cmake')
TEST_KEY = 'e8' * 64
OWN_KEY = '3a' * 64
LOCAL = '127.0.0.1:8480'

# (what, url, key, local portal, accepted, words the refusal must hold[, allow http])
CASES = [
    ('test key, local portal', 'http://127.0.0.1:8480/update/manifest', TEST_KEY, LOCAL, True, ''),
    ('test key, localhost portal', 'http://localhost:9000/u/m', TEST_KEY, 'localhost:9000', True, ''),
    ('test key in upper case, local portal', 'http://127.0.0.1:8480/update/manifest', TEST_KEY.upper(), LOCAL,
     True, ''),
    ('test key, another host', 'https://updates.example.com/qe/manifest', TEST_KEY, LOCAL, False, 'test key'),
    ('test key in upper case, another host', 'https://updates.example.com/m', TEST_KEY.upper(), LOCAL, False,
     'test key'),
    ('test key, local host on another port', 'http://127.0.0.1:9999/update/manifest', TEST_KEY, LOCAL, False,
     'not the local portal'),
    ('test key, a user part naming the local portal', 'http://127.0.0.1:8480@evil.example.com/m', TEST_KEY,
     LOCAL, False, 'test key'),
    ('test key, a local portal that is not local', 'http://portal.example.com/update/manifest', TEST_KEY,
     'portal.example.com', False, 'test key'),
    ('own key, another host', 'https://updates.example.com/qe/manifest', OWN_KEY, LOCAL, True, ''),
    ('key too short', 'https://updates.example.com/m', OWN_KEY[:-2], LOCAL, False, '126 hex digits'),
    ('key not hex', 'https://updates.example.com/m', 'zz' * 64, LOCAL, False, 'not hex'),
    ('address not http', 'ftp://updates.example.com/m', OWN_KEY, LOCAL, False, 'not an http'),
    ('own key, plain http on another host', 'http://updates.example.com/m', OWN_KEY, LOCAL, False,
     'QE_UPDATE_ALLOW_HTTP=ON'),
    ('own key, plain http in upper case', 'HTTP://Updates.Example.com/m', OWN_KEY, LOCAL, False, 'https'),
    ('own key, plain http on another host, allowed on purpose', 'http://updates.example.com/m', OWN_KEY, LOCAL,
     True, '', 'ON'),
    ('own key, plain http on this machine', 'http://localhost:9000/m', OWN_KEY, LOCAL, True, ''),
    ('own key, plain http, a user part naming this machine', 'http://127.0.0.1@updates.example.com/m', OWN_KEY,
     LOCAL, False, 'https'),
    ('test key, plain http elsewhere, allowed on purpose', 'http://updates.example.com/m', TEST_KEY, LOCAL, False,
     'test key', 'ON'),
]


# The backup key is checked the same way; the refusal names its variable.
NAMED = [
    ('backup test key, another host', 'https://updates.example.com/m', TEST_KEY, False,
     '-DQE_UPDATE_BACKUP_KEY=...'),
    ('backup key too short', 'https://updates.example.com/m', OWN_KEY[:-2], False, 'QE_UPDATE_BACKUP_KEY: 126'),
    ('own backup key, another host', 'https://updates.example.com/m', OWN_KEY, True, ''),
]


def main():
    cmake = sys.argv[1] if len(sys.argv) > 1 else 'cmake'
    failed = 0
    for what, url, key, accepted, words in NAMED:
        run = subprocess.run([cmake, f'-DURL={url}', f'-DKEY={key}', f'-DTEST_KEY={TEST_KEY}', f'-DLOCAL={LOCAL}',
                              '-DALLOW_HTTP=OFF', '-DNAME=QE_UPDATE_BACKUP_KEY', '-P', SCRIPT],
                             capture_output=True, text=True)
        output = ' '.join((run.stdout + run.stderr).split())
        if (run.returncode == 0) != accepted or (words and words not in output):
            print(f'FAIL {what}: exit {run.returncode}, output: {output}')
            failed += 1
    for what, url, key, local, accepted, words, *allow in CASES:
        run = subprocess.run([cmake, f'-DURL={url}', f'-DKEY={key}', f'-DTEST_KEY={TEST_KEY}', f'-DLOCAL={local}',
                              f'-DALLOW_HTTP={allow[0] if allow else "OFF"}', '-P', SCRIPT],
                             capture_output=True, text=True)
        output = ' '.join((run.stdout + run.stderr).split())
        if (run.returncode == 0) != accepted or (words and words not in output):
            print(f'FAIL {what}: exit {run.returncode}, output: {output}')
            failed += 1
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
