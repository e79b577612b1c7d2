"""Endpoints for the HTTP client's tests.

    GET /httptest/echo                  "ok" (the request itself is what tests look at)
    GET /httptest/chinese?repeat=N      "中文测试：你好，世界！" N times, UTF-8
    GET /httptest/pattern?len=N&nul=K   N bytes: byte i is 0 when i % K == 0, else 'a' + i % 26
    GET /httptest/cacheable             a counter, with headers that allow a cache to keep it
    GET /httptest/hang                  never answers (the connection stays open)
    GET /httptest/tls                   starts two HTTPS servers on 127.0.0.1 with certificates
                                        from a fresh test CA; answers "PORT_LOCALHOST PORT_WRONG"
                                        and the CA certificate (PEM) on the following lines.
                                        The first serves a certificate for "localhost", the
                                        second one for "wrong.invalid"; both answer "secure ok".
"""
import os
import shutil
import ssl
import subprocess
import tempfile
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from portal import Response, text

CHINESE = '中文测试：你好，世界！'

_lock = threading.Lock()
_counter = [0]
_tls = {}


def echo(request):
    return text('ok')


def chinese(request):
    return text(CHINESE * int(request.query.get('repeat', '1')))


def pattern(request):
    length = int(request.query.get('len', '0'))
    nul = max(1, int(request.query.get('nul', '1')))
    data = bytes(0 if i % nul == 0 else ord('a') + i % 26 for i in range(length))
    return Response(200, data, 'application/octet-stream')


def cacheable(request):
    with _lock:
        _counter[0] += 1
        count = _counter[0]
    return Response(200, ('count %d' % count).encode(), 'text/plain', {
        'Cache-Control': 'public, max-age=3600',
        'ETag': '"cacheable-v1"',
        'Last-Modified': 'Mon, 01 Jan 2024 00:00:00 GMT',
    })


def hang(request):
    return None


def _openssl(*args, cwd):
    subprocess.run(['openssl', *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def _make_certificates(folder):
    _openssl('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem',
             '-days', '30', '-subj', '/CN=QE Test CA',
             '-addext', 'basicConstraints=critical,CA:TRUE',
             '-addext', 'keyUsage=critical,keyCertSign,cRLSign', cwd=folder)
    for name in ('localhost', 'wrong.invalid'):
        with open(os.path.join(folder, name + '.ext'), 'w') as f:
            f.write('subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\n'
                    'keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' % name)
        _openssl('req', '-newkey', 'rsa:2048', '-nodes', '-keyout', name + '.key', '-out', name + '.csr',
                 '-subj', '/CN=' + name, cwd=folder)
        _openssl('x509', '-req', '-in', name + '.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
                 '-out', name + '.pem', '-days', '30', '-extfile', name + '.ext', cwd=folder)


class _SecureHandler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def do_GET(self):
        body = b'secure ok'
        self.send_response(200)
        self.send_header('Content-Type', 'text/plain')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def _serve_tls(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, name + '.pem'), os.path.join(folder, name + '.key'))
    server = ThreadingHTTPServer(('127.0.0.1', 0), _SecureHandler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def tls(request):
    with _lock:
        if not _tls:
            folder = tempfile.mkdtemp(prefix='qe-tls-')
            _make_certificates(folder)
            with open(os.path.join(folder, 'ca.pem')) as f:
                _tls['ca'] = f.read()
            _tls['ports'] = (_serve_tls(folder, 'localhost'), _serve_tls(folder, 'wrong.invalid'))
            shutil.rmtree(folder, ignore_errors=True)  # the servers hold their keys in memory
        return text('%d %d\n%s' % (_tls['ports'][0], _tls['ports'][1], _tls['ca']))


def register(portal):
    portal.route('GET', '/httptest/echo', echo)
    portal.route('GET', '/httptest/chinese', chinese)
    portal.route('GET', '/httptest/pattern', pattern)
    portal.route('GET', '/httptest/cacheable', cacheable)
    portal.route('GET', '/httptest/hang', hang)
    portal.route('GET', '/httptest/tls', tls)
