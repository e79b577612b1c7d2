#pragma once

#include <windows.h>

#include <string>

// The page shown when a page could not be fetched, as the system's control
// shows its own: its URL names the error and carries the address asked for
// after '#'.
std::wstring ErrorPageUrl(const std::wstring& url, DWORD status);
std::wstring ErrorPageHtml(const std::wstring& url, DWORD status, const std::wstring& reason);
