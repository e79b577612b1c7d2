#pragma once

#include <windows.h>

#include <string>

// Ends every running copy of the client started from `clientExe`: first
// posts WM_CLOSE to its top-level windows and waits up to `graceMs`, then
// terminates what is still running. Other programs, also ones with the
// same file name elsewhere, are left alone. False when one still runs.
bool CloseRunningClient(const std::wstring& clientExe, DWORD graceMs);
