#include "InstanceGuard.h"

#include <cwchar>
#include <vector>

#include "AppMessages.h"
#include "LogText.h"
#include "ModulePath.h"

namespace {
// Paths of any length: an install may lie deeper than MAX_PATH.
constexpr DWORD kLongestPath = 32768;

std::wstring ProcessImage(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return {};
  std::vector<wchar_t> path(kLongestPath);
  DWORD length = kLongestPath;
  const bool read = QueryFullProcessImageNameW(process, 0, path.data(), &length) != 0;
  CloseHandle(process);
  return read ? std::wstring(path.data(), length) : std::wstring();
}

// What names the install in kernel objects and in the search: the file's
// identity where it can be read, else its folded long path.
std::wstring InstallKey(const std::wstring& exePath) {
  if (const std::optional<FileIdentity> id = IdentityOfFile(exePath)) return FileIdentityTag(*id);
  std::vector<wchar_t> longer(kLongestPath);
  const DWORD length = GetLongPathNameW(exePath.c_str(), longer.data(), kLongestPath);
  return PathTag(length > 0 && length < kLongestPath ? std::wstring(longer.data(), length) : exePath);
}

struct Search {
  std::wstring key;
  HWND found = nullptr;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!GetPropW(window, kMainWindowMark)) return TRUE;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == GetCurrentProcessId()) return TRUE;
  const std::wstring image = ProcessImage(processId);
  if (image.empty() || InstallKey(image) != search->key) return TRUE;
  search->found = window;
  return FALSE;
}
}  // namespace

std::optional<FileIdentity> IdentityOfFile(const std::wstring& path) {
  // No access asked for but the attributes, and every kind of sharing: the
  // file is a running program.
  HANDLE file = CreateFileW(ExtendedLengthPath(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!read || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return std::nullopt;  // no index to go by
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::wstring FileIdentityTag(const FileIdentity& id) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%08lx-%08lx%08lx", static_cast<unsigned long>(id.volumeSerial),
                static_cast<unsigned long>(id.indexHigh), static_cast<unsigned long>(id.indexLow));
  return text;
}

bool ClaimInstall(const std::wstring& exePath, HANDLE& held) {
  const std::wstring name = L"Local\\qe-client-" + InstallKey(exePath);
  held = CreateMutexW(nullptr, FALSE, name.c_str());
  if (held && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(held);
    held = nullptr;
    return false;
  }
  return true;
}

HWND FindRunningClient(const std::wstring& exePath, DWORD waitMs) {
  Search search{InstallKey(exePath)};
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
