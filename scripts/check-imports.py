#!/usr/bin/env python3
"""Fails when a program imports, by its import table, a DLL or a call that
is not on the list of what Windows 7 SP1 has (scripts/windows7-imports.txt):
such a program may not even start there. Every new import fails until
someone who made sure Windows 7 SP1 has it adds it to the list; newer calls
are loaded at run time instead (GetProcAddress).

    check-imports.py OBJDUMP PROGRAM.exe...
    check-imports.py --list LIST OBJDUMP PROGRAM.exe...

With --late first, fails instead when a program imports by its import table
one of the libraries the client loads only at their first use (after its
first frame): each is loaded before the program's first line otherwise.

    check-imports.py --late OBJDUMP PROGRAM.exe...
"""
import os
import subprocess
import sys

DEFAULT_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows7-imports.txt")


def read_allowed(path):
    """{library (lower case): {call, ...}} from the list's sections."""
    allowed, library = {}, None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("[") and line.endswith("]"):
                library = line[1:-1].strip().lower()
                allowed.setdefault(library, set())
            elif library is None:
                raise ValueError(f"{path}:{number}: a call before any [library] section")
            else:
                allowed[library].update(line.split())
    return allowed


def imports(objdump, program):
    """{library (lower case): {call, ...}} from objdump's private headers."""
    text = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    found, library = {}, None
    for line in text.splitlines():
        if "DLL Name:" in line:
            library = line.split("DLL Name:", 1)[1].strip().lower()
            found.setdefault(library, set())
        elif library and line.startswith("\t") and len(line.split()) >= 3 and line.split()[1].isdigit():
            found[library].add(line.split()[2])
        elif library and line.startswith("\t") and len(line.split()) == 2 and line.split()[1].isdigit():
            found[library].add("#" + line.split()[1])  # by ordinal only
        elif not line.strip():
            library = None
    return found


# Loaded at first use through delay-load import libraries (cmake/LateLibraries.cmake).
LATE_LIBRARIES = {"wininet.dll", "shell32.dll", "comctl32.dll", "oleaut32.dll"}


def unlisted_imports(table, allowed):
    bad = []
    for library, calls in sorted(table.items()):
        if library not in allowed:
            bad.append(library)
        else:
            bad += [f"{library}!{c}" for c in sorted(calls - allowed[library])]
    return bad


def main(argv):
    args = argv[1:]
    list_path = DEFAULT_LIST
    if args[:1] == ["--list"] and len(args) >= 2:
        list_path, args = args[1], args[2:]
    late = args[:1] == ["--late"]
    if late:
        args = args[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    allowed = read_allowed(list_path)
    failed = False
    for program in args[1:]:
        table = imports(args[0], program)
        if not table:
            print(f"{program}: no import table found")
            failed = True
        if late:
            for library in sorted(LATE_LIBRARIES & table.keys()):
                print(f"{program}: imports {library} at start; it is to be loaded at its first use")
                failed = True
            continue
        for name in unlisted_imports(table, allowed):
            print(f"{program}: imports {name}, which is not on {os.path.basename(list_path)}: "
                  "add it only if Windows 7 SP1 has it, else load it at run time")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
