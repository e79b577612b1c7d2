#pragma once

#include <windows.h>

#include <string>

// The full path of a loaded module (null: the running program), however
// long; empty when the system cannot give it.
std::wstring ModuleFileName(HMODULE module = nullptr);

// The same path in the form that passes the 260-character limit of the file
// functions: "C:\x" becomes "\\?\C:\x", "\\server\share\x" becomes
// "\\?\UNC\server\share\x". Anything else (already extended, a device,
// relative, with "." or ".." parts the prefix would stop resolving) is
// returned as it is.
std::wstring ExtendedLengthPath(const std::wstring& path);
