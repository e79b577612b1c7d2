"""The portal's pages that the client's embedded browser shows: the access
page (login and server list) in the main window's page area, the game page,
the account activation page, the pay page and the customer-service chat
page. Each talks back to the client through window.external as the portal's
real pages do.

Paths:
  /game/s/wdAccess/?name=qe&uid=..&suid=..   access page
  /game/play/?server=N&client=1[&keys=1]        game page (with keys=1 its key handler cycles
                                                targets with Tab and tells each one by alert)
  /game/s/jihuo/?game=tmvr                      activation page
  /game/s/pay/?g=qe                             pay page
  /game/s/vipchat/?name=..&online=1             customer-service chat page
  /game/s/ad/?server=N[&frame=URL]              a page with an advertisement frame on a game link
                                                (or on URL)
  /game/s/adframe/?how=top|open|link|self&to=URL[&then=URL]
                                                an advertisement that sends the top window (by
                                                script or by a target=_top link), a new window or
                                                its own frame (a link in it) to URL, then the top
                                                window to "then"
"""
import html
import json

from portal import page

SERVERS = [(1, '电信一区'), (2, '联通二区'), (3, '双线三区')]


def _q(request, key, default=''):
    return html.escape(request.query.get(key, default), quote=True)


def access(request):
    uid = request.query.get('uid', '')
    links = '\n'.join(
        '<li><a id="server-%d" class="server" href="/game/play/?server=%d&amp;client=1">%s</a>'
        ' <a id="server-new-%d" class="server-new" target="_blank" href="/game/play/?server=%d&amp;client=1">新窗口</a>'
        ' <button id="enter-%d" onclick="openByScript(%d, \'%s\')">进入</button></li>' % (n, n, name, n, n, n, n, name)
        for n, name in SERVERS)
    return page('access.html', uid=html.escape(uid, quote=True), suid=_q(request, 'suid'),
                user=html.escape('玩家' + uid if uid else '游客', quote=True), servers=links)


def game(request):
    number = request.query.get('server', '1')
    name = dict((str(n), s) for n, s in SERVERS).get(number, '未知服务器')
    keys = request.query.get('keys') == '1'
    return page('game.html', server=html.escape(name), number=html.escape(number),
                keys='true' if keys else 'false')


def ad(request):
    server = request.query.get('server', '9')
    src = request.query.get('frame') or '/game/play/?server=%s&client=1' % server
    return page('ad.html', src=html.escape(src, quote=True))


def _js(value):
    return json.dumps(value).replace('</', '<\\/')


def ad_frame(request):
    to = request.query.get('to', '')
    return page('adframe.html', how=_js(request.query.get('how', '')), to=_js(to),
                then=_js(request.query.get('then', '')), href=html.escape(to, quote=True))


def register(portal):
    portal.route('GET', '/game/s/wdAccess/', access)
    portal.route('GET', '/game/play/', game)
    portal.route('GET', '/game/s/jihuo/', lambda request: page('jihuo.html', game=_q(request, 'game')))
    portal.route('GET', '/game/s/pay/', lambda request: page('pay.html', game=_q(request, 'g')))
    portal.route('GET', '/game/s/ad/', ad)
    portal.route('GET', '/game/s/adframe/', ad_frame)
    portal.route('GET', '/game/s/vipchat/', lambda request: page(
        'vipchat.html', agent=_q(request, 'name', '小美'),
        status='在线' if request.query.get('online', '1') == '1' else '离线'))
