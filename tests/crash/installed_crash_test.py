#!/usr/bin/env python3
"""The installed client's own crash, from the player's machine to the
operator's reading: runs the road test in which a build that faults at its
start is the installed qe.exe and the next start sends its report, then
reads the report the portal stored (QE_PORTAL_CRASH_DIR) with
tools/crash/symbolize.py and a symbols folder holding the .dbg of both
builds, one folder a version, as the operator keeps them. The frames must
name the function the fault was raised in, from the crashed build's
symbols (chosen by the build id the dump carries).

usage: installed_crash_test.py WINE ROAD_TESTS SYMBOLIZE CLIENT_DBG FAILING_DBG FAILING_VERSION
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FAULTING_FUNCTION = 'CVgZideZer::InitInstance()'
FAULTING_FILE = os.path.join('src', 'app', 'VgZideZer.cpp')


def raising_line(symbolize):
    """The line of the source that raises the fault, found in the source tree."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(symbolize))))
    with open(os.path.join(root, FAULTING_FILE), encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if 'RaiseException(0xE0000001' in line:
                return number
    return 0


def main(wine, road_tests, symbolize, client_dbg, failing_dbg, failing_version):
    store = os.environ.get('QE_PORTAL_CRASH_DIR', '')
    if not store:
        print('FAIL QE_PORTAL_CRASH_DIR is not set (run through scripts/run-tests.sh)')
        return 1
    run = subprocess.run([wine, road_tests, '--gtest_filter=CrashReportRoad.InstalledClientCrash*'],
                         capture_output=True, text=True, errors='replace', timeout=540)
    print(run.stdout)
    if run.returncode != 0 or '[  PASSED  ] 1 test' not in run.stdout:
        print('FAIL the road test failed (exit %d)' % run.returncode)
        return 1
    found = re.search(r'^stored report: (report-\d+)$', run.stdout, re.M)
    if not found:
        print('FAIL the road test named no stored report')
        return 1
    report = os.path.join(store, found.group(1) + '.dmp.gz')
    failures = []
    with tempfile.TemporaryDirectory() as work:
        symbols = os.path.join(work, 'symbols')
        kept = {}
        for version, dbg in (('current', client_dbg), (failing_version, failing_dbg)):
            os.makedirs(os.path.join(symbols, version))
            kept[version] = os.path.join(symbols, version, 'qe.exe.dbg')
            shutil.copy(dbg, kept[version])
        # The dump alone, away from the report's fields: the dump names its build.
        alone = os.path.join(work, 'crash.dmp.gz')
        shutil.copy(report, alone)
        for dump in (report, alone):
            read = subprocess.run([sys.executable, symbolize, dump, symbols], capture_output=True, text=True,
                                  timeout=120)
            lines = read.stdout.splitlines()
            print('\n'.join(lines))
            frames = [line for line in lines if line.startswith('#')]
            if read.returncode != 0:
                failures.append('%s: exit %d %s' % (dump, read.returncode, read.stderr))
            if not lines or not lines[0].startswith('exception 0xE0000001'):
                failures.append('%s: no line for the raised exception' % dump)
            if not any(line.startswith('client %s ' % failing_version) for line in lines):
                failures.append('%s: the crashed build is not named' % dump)
            program = [line for line in lines if line.startswith('module qe.exe ')]
            if not program or not program[0].endswith(' symbols ' + kept[failing_version]):
                failures.append('%s: qe.exe is not matched with the crashed build\'s symbols: %s' % (dump, program))
            # The first frame in the program is the call that raised it.
            line = '/%s:%d' % (FAULTING_FILE.replace(os.sep, '/'), raising_line(symbolize))
            ours = [frame for frame in frames if ' qe.exe+0x' in frame]
            if not ours or (' %s ' % FAULTING_FUNCTION) not in ours[0] or not ours[0].endswith(line):
                failures.append('%s: the first frame in qe.exe is not %s at %s: %s' %
                                (dump, FAULTING_FUNCTION, line, ours[:1]))
    for failure in failures:
        print('FAIL', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    if len(sys.argv) != 7:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
