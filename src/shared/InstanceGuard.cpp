#include "InstanceGuard.h"

#include "AppMessages.h"
#include "LogText.h"

#include <vector>

namespace {
// Paths of any length: an install may lie deeper than MAX_PATH.
constexpr DWORD kLongestPath = 32768;

std::wstring LongPath(const std::wstring& path) {
  std::vector<wchar_t> longer(kLongestPath);
  const DWORD length = GetLongPathNameW(path.c_str(), longer.data(), kLongestPath);
  return length > 0 && length < kLongestPath ? std::wstring(longer.data(), length) : path;
}

std::wstring ProcessImage(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return {};
  std::vector<wchar_t> path(kLongestPath);
  DWORD length = kLongestPath;
  const bool read = QueryFullProcessImageNameW(process, 0, path.data(), &length) != 0;
  CloseHandle(process);
  return read ? LongPath(std::wstring(path.data(), length)) : std::wstring();
}

struct Search {
  std::wstring exe;  // folded
  HWND found = nullptr;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!GetPropW(window, kMainWindowMark)) return TRUE;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == GetCurrentProcessId()) return TRUE;
  if (FoldedPath(ProcessImage(processId)) != search->exe) return TRUE;
  search->found = window;
  return FALSE;
}
}  // namespace

bool ClaimInstall(const std::wstring& exePath, HANDLE& held) {
  const std::wstring name = L"Local\\qe-client-" + PathTag(LongPath(exePath));
  held = CreateMutexW(nullptr, FALSE, name.c_str());
  if (held && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(held);
    held = nullptr;
    return false;
  }
  return true;
}

HWND FindRunningClient(const std::wstring& exePath, DWORD waitMs) {
  Search search{FoldedPath(LongPath(exePath))};
  const ULONGLONG end = GetTickCount64() + waitMs;
  for (;;) {
    EnumWindows(&VisitWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found || GetTickCount64() >= end) return search.found;
    Sleep(100);
  }
}

bool AskRunningClientToShow(const std::wstring& exePath, DWORD waitMs) {
  HWND window = FindRunningClient(exePath, waitMs);
  if (!window) return false;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  AllowSetForegroundWindow(processId);
  return PostMessageW(window, WM_SHOWCLIENT, 0, 0) != 0;
}
