"""Misbehaving routes, for tests of a client that must keep answering.

    GET /__misbehave?path=P&mode=M[&contains=T][&seconds=S][&status=N][&to=URL][&length=N]
                    [&body=TEXT]

From then on until the next /__reset (or mode=off for that path), every
request for path P (whose path and query contain T, when given) is
recorded and answered like this:

    delay      the headers only after S seconds (default 10), then "ok"
               (or the text given as `body`)
    drip       headers announcing `length` bytes (default 100000), then one byte a second
    headerdrip the status line "HTTP/1.1 200 OK", then the headers one byte a second, never ending them
    hang       nothing at all; the connection stays open
    huge       a body of `length` bytes (default 200 MB) as fast as it goes;
               announced unless length is given as "unannounced"
    short      headers announcing 100000 bytes, 10 bytes, then the connection closes
    chunkcut   a chunked body whose closing chunk never comes (the connection closes)
    status     status N (default 500) with a short body
    redirect   302 to URL (default /httptest/echo?redirected=1 on "localhost":
               another origin, the same server)

Every mode ends within S seconds (default 10, at most 60), or at the next
/__reset, whichever comes first: the server closes the connection then, so
a stuck client never holds a thread for long. An answer not yet begun when
the reset comes is a 503 first, so that no client sends the request again
as it would for a connection closed without an answer.
"""
import threading
import time

_lock = threading.Lock()
_modes = {}  # path -> dict of settings
_generation = 0  # counts resets: an answer under way ends at the next one

MODES = ('delay', 'drip', 'hang', 'huge', 'short', 'chunkcut', 'status', 'redirect', 'headerdrip')


def configure(query):
    path = query.get('path', '')
    mode = query.get('mode', '')
    if not path.startswith('/'):
        return 'path must start with /'
    with _lock:
        if mode == 'off':
            _modes.pop(path, None)
            return None
        if mode not in MODES:
            return 'unknown mode'
        try:
            seconds = min(60.0, max(0.1, float(query.get('seconds', '10'))))
            status = int(query.get('status', '500'))
        except ValueError:
            return 'bad number'
        _modes[path] = {'mode': mode, 'contains': query.get('contains', ''), 'seconds': seconds, 'status': status,
                        'to': query.get('to', ''), 'length': query.get('length', ''), 'generation': _generation}
        # A late answer that says something, e.g. a heartbeat's "1".
        _modes[path]['body'] = query.get('body', 'ok')
    return None


def clear():
    global _generation
    with _lock:
        _modes.clear()
        _generation += 1


def _live(settings):
    with _lock:
        return settings['generation'] == _generation


def mode_for(path, raw_path):
    with _lock:
        settings = _modes.get(path)
        if settings is None or settings['contains'] not in raw_path:
            return None
        return dict(settings)


def _write(handler, data):
    try:
        handler.wfile.write(data)
        handler.wfile.flush()
        return True
    except OSError:
        return False


def _headers(handler, status, length=None, extra=()):
    handler.send_response(status)
    handler.send_header('Content-Type', 'text/plain; charset=utf-8')
    if length is not None:
        handler.send_header('Content-Length', str(length))
    for key, value in extra:
        handler.send_header(key, value)
    handler.send_header('Connection', 'close')
    handler.end_headers()
    handler.wfile.flush()


def _wait(settings, end):
    """Sleeps until `end`, or until a reset; True when the time ran out."""
    while _live(settings):
        left = end - time.monotonic()
        if left <= 0:
            return True
        time.sleep(min(0.1, left))
    return False


def _answer_reset(handler):
    body = b'reset'
    _headers(handler, 503, len(body))
    _write(handler, body)


def _drip(handler, settings, end):
    """One byte a second until `end` or a reset."""
    while time.monotonic() < end and _live(settings) and _write(handler, b'1'):
        _wait(settings, min(end, time.monotonic() + 1.0))


def _header_drip(handler, settings, end):
    # Written raw: the server's own header writer would finish the block.
    if _write(handler, b'HTTP/1.1 200 OK\r\nX-Drip: '):
        _drip(handler, settings, end)


def act(handler, settings, request):
    mode = settings['mode']
    seconds = settings['seconds']
    end = time.monotonic() + seconds
    try:
        if mode == 'delay':
            if _wait(settings, end):
                body = settings['body'].encode('utf-8')
                _headers(handler, 200, len(body))
                _write(handler, body)
            else:
                _answer_reset(handler)
        elif mode == 'drip':
            _headers(handler, 200, int(settings['length']) if settings['length'].isdigit() else 100000)
            _drip(handler, settings, end)
        elif mode == 'headerdrip':
            _header_drip(handler, settings, end)
        elif mode == 'hang':
            if not _wait(settings, end):
                _answer_reset(handler)
        elif mode == 'huge':
            announced = settings['length'] != 'unannounced'
            length = int(settings['length']) if settings['length'].isdigit() else 200 * 1024 * 1024
            _headers(handler, 200, length if announced else None)
            block = b'1' * 65536
            sent = 0
            while sent < length and time.monotonic() < end and _live(settings):
                part = block[:min(len(block), length - sent)]
                if not _write(handler, part):
                    break
                sent += len(part)
        elif mode == 'short':
            _headers(handler, 200, 100000)
            _write(handler, b'1' * 10)
        elif mode == 'chunkcut':
            _headers(handler, 200, None, [('Transfer-Encoding', 'chunked')])
            _write(handler, b'5\r\n11111\r\n')
        elif mode == 'status':
            body = ('status %d' % settings['status']).encode()
            _headers(handler, settings['status'], len(body))
            _write(handler, body)
        elif mode == 'redirect':
            host = handler.headers.get('Host', '127.0.0.1')
            port = host.rsplit(':', 1)[1] if ':' in host else '80'
            target = settings['to'] or 'http://localhost:%s/httptest/echo?redirected=1' % port
            _headers(handler, 302, 0, [('Location', target)])
    except OSError:
        pass  # the client went away
