#!/usr/bin/env python3
"""tools/crash/symbolize.py on a real dump: a stripped copy of a test
program faults two calls down, as a shipped client would; the dump it leaves (plain and gzipped) is read with a folder holding
the program's symbol copy, and the frames name the faulting function, its
caller and the source file. A file that is no dump is refused with a
message and exit status 1.

usage: symbolize_test.py WINE PROBE SYMBOLIZE OBJCOPY
"""
import glob
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile


def main(wine, probe, symbolize, objcopy):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        logs = os.path.join(work, 'logs')
        os.makedirs(logs)
        symbols = os.path.join(work, 'symbols', '1.0')
        os.makedirs(symbols)
        # The symbol copy among others, named as a release build names it.
        shutil.copy(probe, os.path.join(symbols, os.path.basename(probe) + '.dbg'))
        stripped = os.path.join(work, os.path.basename(probe))
        subprocess.run([objcopy, '--strip-all', probe, stripped], check=True, timeout=60)
        subprocess.run([wine, stripped, logs + '\\', 'access-deep'], timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        dumps = glob.glob(os.path.join(logs, 'crash-*.dmp'))
        if len(dumps) != 1:
            print('FAIL one dump expected, found', dumps)
            return 1
        packed = dumps[0] + '.gz'
        with open(dumps[0], 'rb') as f, gzip.open(packed, 'wb') as g:
            g.write(f.read())
        # Wine writes no build id into the dump: the report's field names
        # the build, as the client sends it (read from its own image).
        sys.path.insert(0, os.path.dirname(symbolize))
        import symbolize as reader
        for report in (dumps[0][:-len('.dmp')], packed[:-len('.dmp.gz')]):
            with open(report + '.json', 'w') as f:
                json.dump({'build_id': reader.Image(stripped).build_id}, f)
        for dump in (dumps[0], packed):
            run = subprocess.run([sys.executable, symbolize, dump, os.path.join(work, 'symbols')],
                                 capture_output=True, text=True, timeout=120)
            lines = run.stdout.splitlines()
            frames = [line for line in lines if line.startswith('#')]
            print('\n'.join(lines))
            if run.returncode != 0:
                failures.append('%s: exit %d %s' % (dump, run.returncode, run.stderr))
            if not lines or not lines[0].startswith('exception 0xC0000005'):
                failures.append('%s: no access violation line' % dump)
            if not frames or 'WriteThroughNowhere' not in frames[0] or 'DiagProbe.cpp' not in frames[0]:
                failures.append('%s: first frame is not WriteThroughNowhere in DiagProbe.cpp' % dump)
            callers = ' '.join(frames[1:4])
            if 'CallWriteThroughNowhere' not in callers or 'wmain' not in ' '.join(frames[1:]):
                failures.append('%s: the callers are not found on the stack' % dump)
        bad = os.path.join(work, 'not-a-dump.dmp')
        with open(bad, 'wb') as f:
            f.write(b'MDMX' + b'\0' * 100)
        run = subprocess.run([sys.executable, symbolize, bad, symbols], capture_output=True, text=True, timeout=60)
        if run.returncode != 1 or 'not a minidump' not in run.stderr:
            failures.append('a file that is no dump: exit %d, %r' % (run.returncode, run.stderr))
    for failure in failures:
        print('FAIL', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
