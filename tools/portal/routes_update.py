"""Client updates: /update/<path> is the file <path> under the folder given
to the portal as --update-dir (what tools/update/publish.py writes; tests
keep several such sites in subfolders), read at each request. No folder, a
missing file or a path with an empty, hidden or parent part: 404.

?cookie=NAME=VALUE on any of them adds "Set-Cookie: NAME=VALUE; Path=/" to
the answer, as a portal that keeps sessions on every host might: the tests
check that the client's update requests neither keep nor send it."""
import os

from portal import Response, text


def _serve(portal, request):
    parts = request.path[len('/update/'):].split('/')
    folder = portal.update_dir
    if not folder or any(not part or part.startswith('.') or '\\' in part for part in parts):
        return text('not found', 404)
    try:
        with open(os.path.join(folder, *parts), 'rb') as f:
            body = f.read()
    except OSError:
        return text('not found', 404)
    headers = {}
    cookie = request.query.get('cookie', '')
    if cookie and '\r' not in cookie and '\n' not in cookie:
        headers['Set-Cookie'] = cookie + '; Path=/'
    return Response(200, body, 'application/octet-stream', headers)


def register(portal):
    portal.route_prefix('GET', '/update/', lambda request: _serve(portal, request))
