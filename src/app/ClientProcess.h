#pragma once

#include <string>

// True when the base name of a process's main module is the client's
// ("qe.exe"), compared whole and without regard to case.
bool IsClientModuleName(const std::wstring& baseName);

// True when some other running process's main module is named "qe.exe".
bool IsClientRunning();
