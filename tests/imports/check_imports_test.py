#!/usr/bin/env python3
"""scripts/check-imports.py on the built client against lists with a call or
a whole library taken out: each missing entry fails the check by name, and
the full list passes.

usage: check_imports_test.py OBJDUMP PROGRAM
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-imports.py")
LIST = os.path.join(HERE, "..", "..", "scripts", "windows7-imports.txt")


def check(objdump, program, list_text):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
        f.write(list_text)
    try:
        done = subprocess.run([sys.executable, SCRIPT, "--list", f.name, objdump, program],
                              capture_output=True, text=True)
        return done.returncode, done.stdout
    finally:
        os.unlink(f.name)


def main(objdump, program):
    with open(LIST, encoding="utf-8") as f:
        full = f.read()
    failures = []
    code, out = check(objdump, program, full)
    if code != 0:
        failures.append(f"the full list fails: {out}")
    # A call taken out of its section, and a library's whole section.
    without_call = full.replace("ChangeWindowMessageFilterEx", "")
    code, out = check(objdump, program, without_call)
    if code == 0 or "user32.dll!ChangeWindowMessageFilterEx" not in out:
        failures.append(f"a missing call passes: {code} {out}")
    without_library = full.replace("[gdi32.dll]", "[not-gdi32.dll]")
    code, out = check(objdump, program, without_library)
    if code == 0 or "imports gdi32.dll," not in out:
        failures.append(f"a missing library passes: {code} {out}")
    code, out = check(objdump, program, "CreateFileW\n")
    if code == 0:
        failures.append("a list with a call outside any section passes")
    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("ok: every import of", program, "is checked against the list")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
