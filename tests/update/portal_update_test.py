#!/usr/bin/env python3
"""The local portal's /update/ route: files of the folder given as
--update-dir, read at each request; nothing outside it, nothing without it."""
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time

PORTAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'portal', 'portal.py')


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Portal:
    def __init__(self, *args):
        self.port = free_port()
        self.process = subprocess.Popen([sys.executable, PORTAL, '--port', str(self.port), *args],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            with socket.socket() as s:
                if s.connect_ex(('127.0.0.1', self.port)) == 0:
                    return
            time.sleep(0.05)
        raise RuntimeError('portal did not start')

    def get(self, raw_path, header=None):
        connection = http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)
        connection.request('GET', raw_path)  # sent as written: no client-side normalising
        answer = connection.getresponse()
        body = answer.read()
        value = answer.getheader(header) if header else None
        connection.close()
        return (answer.status, body, value) if header else (answer.status, body)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        site = os.path.join(root, 'site')
        os.makedirs(os.path.join(site, 'beta'))
        with open(os.path.join(site, 'manifest'), 'wb') as f:
            f.write(b'version=1.0.0.0\n')
        with open(os.path.join(site, 'beta', 'qe.exe'), 'wb') as f:
            f.write(b'MZ\x00\xff')
        with open(os.path.join(site, '.hidden'), 'wb') as f:
            f.write(b'secret')
        with open(os.path.join(root, 'outside'), 'wb') as f:
            f.write(b'outside')

        portal = Portal('--update-dir', site)
        try:
            cases = [
                ('a file of the folder', '/update/manifest', 200, b'version=1.0.0.0\n'),
                ('a file of a subfolder, bytes as they are', '/update/beta/qe.exe', 200, b'MZ\x00\xff'),
                ('a missing file', '/update/nothing', 404, None),
                ('the folder itself', '/update/', 404, None),
                ('a subfolder', '/update/beta', 404, None),
                ('a parent part', '/update/../outside', 404, None),
                ('a parent part inside', '/update/beta/../../outside', 404, None),
                ('a hidden file', '/update/.hidden', 404, None),
                ('an empty part', '/update//manifest', 404, None),
                ('a backslash', '/update/beta\\qe.exe', 404, None),
            ]
            for what, path, status, body in cases:
                got_status, got_body = portal.get(path)
                if got_status != status or (body is not None and got_body != body):
                    failures.append(f'{what} ({path}): {got_status} {got_body[:40]!r}')
            # A cookie on request, and only on request.
            if portal.get('/update/manifest?cookie=probe%3D1', 'Set-Cookie') != (200, b'version=1.0.0.0\n',
                                                                                 'probe=1; Path=/'):
                failures.append('?cookie= sets no cookie')
            if portal.get('/update/manifest', 'Set-Cookie')[2] is not None:
                failures.append('a cookie set without ?cookie=')
            # Published while the portal runs: the next request sees it.
            with open(os.path.join(site, 'manifest'), 'wb') as f:
                f.write(b'version=2.0.0.0\n')
            if portal.get('/update/manifest') != (200, b'version=2.0.0.0\n'):
                failures.append('a file replaced while the portal runs is served stale')
        finally:
            portal.stop()

        portal = Portal()
        try:
            if portal.get('/update/manifest')[0] != 404:
                failures.append('without --update-dir /update/ answers something')
        finally:
            portal.stop()

    for failure in failures:
        print('FAIL', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
