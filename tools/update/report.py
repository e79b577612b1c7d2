#!/usr/bin/python3
"""What the clients told the update server: reads a web server's access log
(the common log format, or the combined one, which adds to it) and prints
which versions run and how updates went, per version.

Usage: report.py ACCESS_LOG [ACCESS_LOG ...]    ("-" reads standard input)

Every manifest request of a client carries, as query values, the version
it runs and its install's last update outcome:
  running=1.1.5.1&outcome=refused&reason=signature&release=1.1.6.0
(outcome: none, staged, applied, rolled-back-crash, rolled-back-hang,
refused with a reason, unwritable; release: the version it concerns). A
client checks at its start and every 6 hours, so the figures count
requests, not players: compare versions and outcomes with each other, or
one day's log with another's. Other lines (signatures, binaries, other
pages, malformed lines) are passed over.
"""
import collections
import re
import sys
from urllib.parse import parse_qs, urlsplit

# host ident user [time] "METHOD target PROTOCOL" status size ...
LINE = re.compile(r'^\S+ \S+ \S+ \[[^\]]*\] "(?:GET|HEAD) (\S+) [^"]*" (\d{3}) ')
VERSION = re.compile(r'^\d{1,5}(\.\d{1,5}){3}$')
WORD = re.compile(r'^[a-z-]{1,24}$')


def read_reports(lines):
    """(running, outcome, release) of each manifest request that carries a report."""
    for line in lines:
        match = LINE.match(line)
        if not match:
            continue
        target = urlsplit(match.group(1))
        if not target.path.endswith('/manifest'):
            continue
        values = {k: v[0] for k, v in parse_qs(target.query, keep_blank_values=True).items()}
        running = values.get('running', '')
        outcome = values.get('outcome', '')
        if not VERSION.match(running) or not WORD.match(outcome):
            continue
        reason = values.get('reason', '')
        if reason and WORD.match(reason):
            outcome += ': ' + reason
        release = values.get('release', '')
        yield running, outcome, release if VERSION.match(release) else ''


def version_key(text):
    return tuple(int(p) for p in text.split('.')) if text else ()


def tables(reports):
    running = collections.Counter()
    outcomes = collections.Counter()
    for version, outcome, release in reports:
        running[version] += 1
        outcomes[(release or version, outcome)] += 1
    out = ['Versions running (manifest requests)', f'{"version":<16}{"requests":>10}']
    for version in sorted(running, key=version_key, reverse=True):
        out.append(f'{version:<16}{running[version]:>10}')
    out += ['', 'Outcomes per version (the release an outcome concerns, else the running one)',
            f'{"version":<16}{"outcome":<28}{"requests":>10}']
    for (version, outcome) in sorted(outcomes, key=lambda k: (version_key(k[0]), k[1]), reverse=True):
        out.append(f'{version:<16}{outcome:<28}{outcomes[(version, outcome)]:>10}')
    return '\n'.join(out) + '\n'


def main(argv):
    if len(argv) < 2:
        sys.stderr.write('usage: report.py ACCESS_LOG [ACCESS_LOG ...]\n')
        return 2
    reports = []
    for path in argv[1:]:
        try:
            if path == '-':
                reports += list(read_reports(sys.stdin))
            else:
                with open(path, encoding='utf-8', errors='replace') as f:
                    reports += list(read_reports(f))
        except OSError as error:
            sys.stderr.write(f'report.py: {error}\n')
            return 1
    sys.stdout.write(tables(reports))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
