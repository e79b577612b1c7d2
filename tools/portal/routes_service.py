"""The customer-service server that the plugin library (tools/plugin) talks to.

    GET /cs/ping?site&group&tag              "ok" when the site and group are given
    GET /cs/visitor?site&group&visitor&name  registers the visitor: "ok"
    GET /cs/poll?site&group&visitor          "1" once for each batch of new messages, else "0"
    GET /cs/chat?site&group&visitor          the chat page: the visitor's messages
    GET /cs/__send?site&group&visitor&text   (tests) queues a message for the visitor: "ok"
"""
import html
import threading

from portal import text

_lock = threading.Lock()
_visitors = {}   # (site, group, visitor) -> {'name': ..., 'messages': [...], 'unread': int}


def _key(request):
    q = request.query
    return (q.get('site', ''), q.get('group', ''), q.get('visitor', ''))


def _visitor(key):
    return _visitors.setdefault(key, {'name': '', 'messages': [], 'unread': 0})


def _reset():
    with _lock:
        _visitors.clear()


def ping(request):
    q = request.query
    if not q.get('site') or not q.get('group'):
        return text('closed')
    return text('ok')


def visitor(request):
    key = _key(request)
    if not all(key):
        return text('missing site, group or visitor', 400)
    with _lock:
        _visitor(key)['name'] = request.query.get('name', '')
    return text('ok')


def poll(request):
    key = _key(request)
    with _lock:
        entry = _visitors.get(key)
        if entry and entry['unread']:
            entry['unread'] = 0
            return text('1')
    return text('0')


def chat(request):
    key = _key(request)
    with _lock:
        entry = _visitor(key)
        name = request.query.get('name') or entry['name'] or key[2]
        items = ''.join('<li>%s</li>' % html.escape(m) for m in entry['messages'])
    body = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>客服</title></head>'
            '<body><h1>%s</h1><ul id="messages">%s</ul></body></html>') % (html.escape(name), items)
    return text(body, content_type='text/html; charset=utf-8')


def send(request):
    key = _key(request)
    if not all(key):
        return text('missing site, group or visitor', 400)
    with _lock:
        entry = _visitor(key)
        entry['messages'].append(request.query.get('text', ''))
        entry['unread'] += 1
    return text('ok')


def register(portal):
    portal.route('GET', '/cs/ping', ping)
    portal.route('GET', '/cs/visitor', visitor)
    portal.route('GET', '/cs/poll', poll)
    portal.route('GET', '/cs/chat', chat)
    portal.route('GET', '/cs/__send', send)
    portal.state.setdefault('__resets', []).append(_reset)
