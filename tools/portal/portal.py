#!/usr/bin/env python3
"""The local portal: a small HTTP server on 127.0.0.1 standing in for the
game portal, its pay and forum hosts and the customer-service server.

    python3 tools/portal/portal.py [--port 8480] [--pidfile FILE] [--update-dir DIR] [--crash-dir DIR]

--update-dir names a folder served under /update/ (tools/update/publish.py
writes one); its files are read at each request, so a test may publish while
the portal runs. Without it /update/ answers 404. --crash-dir names the
folder where crash reports posted to /crash are stored (routes_crash.py).

Routes live in the modules listed in ROUTE_MODULES; each has a
`register(portal)` that adds handlers with `portal.route(method, path, fn)`.
A handler gets a Request and returns a Response. Every request is recorded;
tests read the record at GET /__requests and clear it with POST /__reset.

A test can make one route misbehave, as a bad network or a broken server
would, until the next reset (misbehave.py):
GET /__misbehave?path=/cs/ping&mode=drip[&seconds=..][&status=..][&to=..]
"""
import argparse
import importlib
import json
import os
import sys
import threading
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

import misbehave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
ROUTE_MODULES = ['routes_core', 'routes_pages', 'routes_service', 'routes_httptest', 'routes_update', 'routes_crash']


@dataclass
class Request:
    method: str
    path: str
    query: dict
    headers: dict
    body: bytes
    raw_path: str


@dataclass
class Response:
    status: int = 200
    body: bytes = b''
    content_type: str = 'text/html; charset=utf-8'
    headers: dict = field(default_factory=dict)


def text(body, status=200, content_type='text/plain; charset=utf-8'):
    return Response(status, body.encode('utf-8') if isinstance(body, str) else body, content_type)


def page(name, **values):
    """An HTML page from pages/, with {{key}} placeholders filled in."""
    with open(os.path.join(HERE, 'pages', name), encoding='utf-8') as f:
        html = f.read()
    for key, value in values.items():
        html = html.replace('{{' + key + '}}', str(value))
    return text(html, content_type='text/html; charset=utf-8')


class Portal:
    def __init__(self, update_dir='', crash_dir=''):
        self.routes = {}
        self.prefix_routes = []  # (method, prefix, handler): every path under prefix
        self.update_dir = update_dir
        self.requests = []
        self.lock = threading.Lock()
        self.state = {'crash_dir': crash_dir}  # shared state for route modules, keyed by module

    def route(self, method, path, handler):
        self.routes[(method, path)] = handler

    def route_prefix(self, method, prefix, handler):
        self.prefix_routes.append((method, prefix, handler))

    def find(self, method, path):
        handler = self.routes.get((method, path))
        for route_method, prefix, prefix_handler in self.prefix_routes:
            if handler is None and route_method == method and path.startswith(prefix):
                handler = prefix_handler
        return handler

    def record(self, request):
        with self.lock:
            self.requests.append({
                'method': request.method, 'path': request.path, 'raw_path': request.raw_path,
                'query': request.query, 'headers': request.headers,
                # A crash report's dump is kept by its route, not here.
                'body': request.body.decode('utf-8', 'replace') if request.path != '/crash'
                else '(%d bytes)' % len(request.body),
            })

    def handle(self, request):
        if request.path == '/__requests':
            with self.lock:
                return text(json.dumps(self.requests, ensure_ascii=False), content_type='application/json')
        if request.path == '/__misbehave':
            error = misbehave.configure(request.query)
            return text(error or 'ok', 400 if error else 200)
        if request.path == '/__reset':
            with self.lock:
                self.requests.clear()
            misbehave.clear()
            for reset in self.state.get('__resets', []):
                reset()
            return text('ok')
        self.record(request)
        handler = self.find(request.method, request.path)
        if handler is None and request.method == 'HEAD':
            handler = self.find('GET', request.path)
        if handler is None:
            return text('not found', 404)
        return handler(request)


def make_handler(portal):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = 'HTTP/1.1'

        def _serve(self):
            parts = urlsplit(self.path)
            length = int(self.headers.get('Content-Length') or 0)
            body = self.rfile.read(length) if length else b''
            query = {k: v[0] for k, v in parse_qs(parts.query, keep_blank_values=True).items()}
            request = Request(self.command, parts.path, query, dict(self.headers.items()), body, self.path)
            if parts.path not in ('/__misbehave', '/__reset', '/__requests'):
                mode = misbehave.mode_for(parts.path, self.path)
                if mode:
                    portal.record(request)
                    misbehave.act(self, mode, request)
                    self.close_connection = True
                    return
            try:
                response = portal.handle(request)
            except Exception as error:  # a broken route answers 500, the server stays up
                response = text('error: %s' % error, 500)
            if response is None:  # the route chose not to answer (e.g. a hang test)
                return
            self.send_response(response.status)
            self.send_header('Content-Type', response.content_type)
            self.send_header('Content-Length', str(len(response.body)))
            if 'Cache-Control' not in response.headers:
                self.send_header('Cache-Control', 'no-store')
            for key, value in response.headers.items():
                self.send_header(key, value)
            self.end_headers()
            if self.command != 'HEAD':
                self.wfile.write(response.body)

        do_GET = do_POST = do_HEAD = _serve

        def log_message(self, *args):
            pass

    return Handler


def build_portal(update_dir='', crash_dir=''):
    sys.path.insert(0, HERE)
    portal = Portal(update_dir, crash_dir)
    for name in ROUTE_MODULES:
        importlib.import_module(name).register(portal)
    return portal


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('--port', type=int, default=8480)
    parser.add_argument('--pidfile')
    parser.add_argument('--update-dir', default='', help='folder served under /update/ (none: 404)')
    parser.add_argument('--crash-dir', default='', help='folder where crash reports are stored (none: 400)')
    args = parser.parse_args()
    server = ThreadingHTTPServer((args.host, args.port), make_handler(build_portal(args.update_dir, args.crash_dir)))
    server.daemon_threads = True
    if args.pidfile:
        with open(args.pidfile, 'w') as f:
            f.write(str(os.getpid()))
    print('portal listening on http://%s:%d/' % (args.host, args.port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
