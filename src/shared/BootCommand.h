#pragma once

#include <string>

// The current user's Run value that starts the client at boot.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValueName[] = L"qe";

// The command the Run value holds for the client at `exePath`: the quoted
// path and the hidden-start switch.
std::wstring BootCommandFor(const std::wstring& exePath);

// True when the Run value's command starts the program at `exePath` (its
// first word, quoted or not, names that file; compared without case).
bool BootCommandStarts(const std::wstring& command, const std::wstring& exePath);
