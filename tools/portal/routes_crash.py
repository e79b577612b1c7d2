"""Crash reports: POST /crash takes a multipart form (the gzip of a dump
as the part named "dump", plain fields beside it) and stores it under the
folder given to the portal as --crash-dir: report-N.dmp.gz (the dump part
as received) and report-N.json (the fields, and the dump part's size).
GET /__crashes answers the number stored, GET /__crashes/NAME a stored
file (for tests to read back). Without a folder, or for a body
that is not such a form, the answer is 400; over MAX_BODY bytes, 413."""
import json
import os
import threading
from email.parser import BytesParser
from email.policy import HTTP

from portal import Response, text

MAX_BODY = 4 << 20
_lock = threading.Lock()


def parse_form(content_type, body):
    """{name: bytes} of a multipart/form-data body; None when it is not one."""
    if not content_type.lower().startswith('multipart/form-data'):
        return None
    message = BytesParser(policy=HTTP).parsebytes(b'Content-Type: ' + content_type.encode('latin-1') +
                                                  b'\r\n\r\n' + body)
    if not message.is_multipart():
        return None
    parts = {}
    for part in message.iter_parts():
        name = part.get_param('name', header='content-disposition')
        if name:
            parts[name] = part.get_payload(decode=True) or b''
    return parts


def stored(folder):
    try:
        return sorted(n for n in os.listdir(folder) if n.startswith('report-') and n.endswith('.json'))
    except OSError:
        return []


def _receive(portal, request):
    folder = portal.state.get('crash_dir', '')
    if not folder:
        return text('no crash folder', 400)
    if len(request.body) > MAX_BODY:
        return text('too large', 413)
    parts = parse_form(request.headers.get('Content-Type', ''), request.body)
    if parts is None:
        return text('not a form', 400)
    fields = {name: value.decode('utf-8', 'replace') for name, value in parts.items() if name != 'dump'}
    dump = parts.get('dump')
    fields['dump_bytes'] = len(dump) if dump is not None else 0
    with _lock:
        os.makedirs(folder, exist_ok=True)
        number = len(stored(folder)) + 1
        base = os.path.join(folder, 'report-%d' % number)
        if dump is not None:
            with open(base + '.dmp.gz', 'wb') as f:
                f.write(dump)
        with open(base + '.json', 'w', encoding='utf-8') as f:
            json.dump(fields, f, ensure_ascii=False, indent=1)
    return text('stored %d' % number)


def _count(portal):
    return text(str(len(stored(portal.state.get('crash_dir', '')))))


def _file(portal, request):
    name = request.path[len('/__crashes/'):]
    folder = portal.state.get('crash_dir', '')
    if not folder or not name.startswith('report-') or name not in os.listdir(folder):
        return text('not found', 404)
    with open(os.path.join(folder, name), 'rb') as f:
        return Response(200, f.read(), 'application/octet-stream')


def register(portal):
    portal.route_prefix('GET', '/__crashes/', lambda request: _file(portal, request))
    portal.route('POST', '/crash', lambda request: _receive(portal, request))
    portal.route('GET', '/__crashes', lambda request: _count(portal))
