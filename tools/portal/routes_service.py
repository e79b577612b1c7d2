"""The customer-service server that the plugin library (tools/plugin) talks to.

    GET /cs/ping?site&group&tag              "ok" when the site and group are given
    GET /cs/visitor?site&group&visitor&name  registers the visitor: "ok"
    GET /cs/poll?site&group&visitor          "1" once for each batch of new messages, else "0"
    GET /cs/chat?site&group&visitor          the chat page: the visitor's messages
    GET /cs/__send?site&group&visitor&text   (tests) queues a message for the visitor: "ok"
    GET /cs/__agent?name&online=0|1          (tests) who serves the chat and whether online

The client's heartbeat, on the portal's main host:

    GET /?m=game&c=heartbeat&userid&g_id&f_id&type=cs   "10" (keep going) by default
    GET /cs/__heartbeat?answer=TEXT|fail     (tests) the next heartbeats answer TEXT, or
                                             fail (503, empty body)

Every other request for "/" still reaches the portal's home page.
"""
import html
import json
import threading

from portal import text

_lock = threading.Lock()
_visitors = {}   # (site, group, visitor) -> {'name': ..., 'messages': [...], 'unread': int}
_DEFAULTS = {'heartbeat': '10', 'agent': '小美', 'online': True}
_settings = dict(_DEFAULTS)


def _key(request):
    q = request.query
    return (q.get('site', ''), q.get('group', ''), q.get('visitor', ''))


def _visitor(key):
    return _visitors.setdefault(key, {'name': '', 'messages': [], 'unread': 0})


def _reset():
    with _lock:
        _visitors.clear()
        _settings.clear()
        _settings.update(_DEFAULTS)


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
        agent = _settings['agent']
        status = '在线' if _settings['online'] else '离线'
    # The page tells the client who serves the chat (name|status|signature)
    # and asks it to close the window when the player ends the chat.
    # JSON with "<" and "&" escaped is safe inside a script element.
    report = json.dumps('%s|%s|竭诚为您服务' % (agent, status)).replace('<', '\\u003c').replace('&', '\\u0026')
    body = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>客服</title>'
            '<script>'
            # Inside the client window.external answers WD_JAPI("getApiVersion"); reading
            # a bridge method as a property tells nothing (the bridge runs every name it
            # knows as a call), and elsewhere the call throws.
            'function x() { try { var e = window.external;'
            ' return e && typeof e.WD_JAPI("getApiVersion") === "string" ? e : null; }'
            ' catch (err) { return null; } }'
            'function leave() { if (x()) x().API_close(); }'
            'window.onload = function () { if (x()) x().WD_JAPI("DialogBoxTopInfo", %s); };'
            '</script></head>'
            '<body><h1>%s</h1><ul id="messages">%s</ul>'
            '<button id="leave" onclick="leave()">结束会话</button> <a id="faq" target="_blank" href="/">常见问题</a>'
            '</body></html>') % (report, html.escape(name), items)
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


def agent(request):
    q = request.query
    with _lock:
        if 'name' in q:
            _settings['agent'] = q['name']
        if 'online' in q:
            _settings['online'] = q['online'] == '1'
    return text('ok')


def heartbeat_answer(request):
    answer = request.query.get('answer')
    if answer is None:
        return text('missing answer', 400)
    with _lock:
        _settings['heartbeat'] = answer
    return text('ok')


def _heartbeat(request):
    with _lock:
        answer = _settings['heartbeat']
    if answer == 'fail':
        return text('', 503)
    return text(answer)


def _root(previous):
    def handle(request):
        q = request.query
        if q.get('m') == 'game' and q.get('c') == 'heartbeat':
            return _heartbeat(request)
        if previous is None:
            return text('not found', 404)
        return previous(request)
    return handle


def register(portal):
    portal.route('GET', '/cs/ping', ping)
    portal.route('GET', '/cs/visitor', visitor)
    portal.route('GET', '/cs/poll', poll)
    portal.route('GET', '/cs/chat', chat)
    portal.route('GET', '/cs/__send', send)
    portal.route('GET', '/cs/__agent', agent)
    portal.route('GET', '/cs/__heartbeat', heartbeat_answer)
    portal.route('GET', '/', _root(portal.routes.get(('GET', '/'))))
    portal.state.setdefault('__resets', []).append(_reset)
