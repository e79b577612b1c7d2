#pragma once

#include <windows.h>

#include <string>

// Reaching the Linux host from a test running under Wine.

// The host path of a Windows path; "" when not under Wine.
std::wstring HostPath(const std::wstring& path);

// Runs a host program (Wine starts non-Windows executables as they are) and
// waits up to `timeoutMs` for it. Wine does not report a host program's end
// reliably, so callers check its effect as well. False when it did not start.
bool RunHostProgram(std::wstring commandLine, DWORD timeoutMs = 10000);
