#!/usr/bin/env python3
"""Fails when a program imports, by its import table, a call that Windows 7
lacks: such a program does not even start there. Newer calls are loaded at
run time instead (GetProcAddress).

    check-imports.py OBJDUMP PROGRAM.exe...

With --late first, fails instead when a program imports by its import table
one of the libraries the client loads only at their first use (after its
first frame): each is loaded before the program's first line otherwise.

    check-imports.py --late OBJDUMP PROGRAM.exe...
"""
import subprocess
import sys

# Libraries Windows 7 does not have, and calls of libraries it has that
# arrived later. Not every later call: the ones this client has reason to use.
LATER_LIBRARIES = {"shcore.dll", "api-ms-win-shcore-scaling-l1-1-1.dll"}
LATER_CALLS = {
    "user32.dll": {
        "GetDpiForWindow", "GetDpiForSystem", "GetSystemMetricsForDpi", "AdjustWindowRectExForDpi",
        "SystemParametersInfoForDpi", "EnableNonClientDpiScaling", "SetThreadDpiAwarenessContext",
        "GetThreadDpiAwarenessContext", "GetWindowDpiAwarenessContext", "SetProcessDpiAwarenessContext",
        "AreDpiAwarenessContextsEqual", "GetAwarenessFromDpiAwarenessContext", "GetDpiForMonitor",
        "LogicalToPhysicalPointForPerMonitorDPI", "PhysicalToLogicalPointForPerMonitorDPI",
        "GetPointerType", "GetPointerInfo",
    },
    "kernel32.dll": {"GetSystemTimePreciseAsFileTime", "CreateFile2", "GetCurrentThreadStackLimits"},
    # Windows 7 hashes through BCryptCreateHash/BCryptHashData/BCryptFinishHash.
    "bcrypt.dll": {"BCryptHash", "BCryptCreateMultiHash", "BCryptProcessMultiOperations"},
}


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
        elif not line.strip():
            library = None
    return found


# Loaded at first use through delay-load import libraries (cmake/LateLibraries.cmake).
LATE_LIBRARIES = {"wininet.dll", "shell32.dll", "comctl32.dll", "oleaut32.dll"}


def later_imports(table):
    bad = []
    for library, calls in sorted(table.items()):
        if library in LATER_LIBRARIES:
            bad.append(library)
        bad += [f"{library}!{c}" for c in sorted(calls & LATER_CALLS.get(library, set()))]
    return bad


def main():
    args = sys.argv[1:]
    late = bool(args) and args[0] == "--late"
    if late:
        args = args[1:]
    if len(args) < 2:
        sys.exit(__doc__)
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
        for name in later_imports(table):
            print(f"{program}: imports {name}, which Windows 7 lacks; load it at run time")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
