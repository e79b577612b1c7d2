#include "InstanceGuard.h"

#include <cwchar>

#include "AppMessages.h"
#include "FileNames.h"
#include "InstallLayout.h"
#include "Log.h"
#include "LogText.h"
#include "ModulePath.h"

namespace {
// Paths of any length: an install may lie deeper than MAX_PATH.
constexpr DWORD kLongestPath = 32768;
constexpr DWORD kJoinRetryMs = 50;

std::wstring ProcessImage(DWORD processId) {
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return {};
  std::vector<wchar_t> path(kLongestPath);
  DWORD length = kLongestPath;
  const bool read = QueryFullProcessImageNameW(process.Get(), 0, path.data(), &length) != 0;
  return read ? std::wstring(path.data(), length) : std::wstring();
}

std::wstring LockPath(const std::wstring& exePath) {
  return ExtendedLengthPath(InstallLayout(FolderOf(exePath)).InstallLock());
}

// Busy: another client or a claim has the file open in a way this open
// does not share, or the last client is just removing it. Access denied
// for a file that is not there is a folder that cannot be written.
bool IsBusy(const std::wstring& path, DWORD error) {
  if (error == ERROR_SHARING_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND;
}

struct Search {
  std::wstring tag;
  bool othersOnly = false;
  std::vector<HWND> found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!GetPropW(window, kMainWindowMark)) return TRUE;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (search->othersOnly && processId == GetCurrentProcessId()) return TRUE;
  const std::wstring image = processId == GetCurrentProcessId() ? ModuleFileName() : ProcessImage(processId);
  if (image.empty() || InstallTag(FolderOf(image)) != search->tag) return TRUE;
  search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> FindMainWindows(const std::wstring& exePath, bool othersOnly) {
  Search search{InstallTag(FolderOf(exePath)), othersOnly, {}};
  EnumWindows(&VisitWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
}  // namespace

std::optional<FileIdentity> IdentityOfFile(const std::wstring& path) {
  // No access asked for but the attributes, and every kind of sharing: the
  // file may be a running program. Backup semantics let a folder be opened.
  const UniqueHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(file.Get(), &info) != 0;
  if (!read || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return std::nullopt;  // no index to go by
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::wstring FileIdentityTag(const FileIdentity& id) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%08lx-%08lx%08lx", static_cast<unsigned long>(id.volumeSerial),
                static_cast<unsigned long>(id.indexHigh), static_cast<unsigned long>(id.indexLow));
  return text;
}

std::wstring InstallTag(const std::wstring& folderPath) {
  std::wstring folder = folderPath;
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  if (const std::optional<FileIdentity> id = IdentityOfFile(folder)) return FileIdentityTag(*id);
  std::vector<wchar_t> longer(kLongestPath);
  const DWORD length = GetLongPathNameW(folder.c_str(), longer.data(), kLongestPath);
  return PathTag(length > 0 && length < kLongestPath ? std::wstring(longer.data(), length) : folder);
}

bool ClaimInstall(const std::wstring& exePath, UniqueHandle& held) {
  // Shares nothing: refused while any client holds its presence, and
  // no client can join until it is closed, which also removes the file.
  held.Reset(CreateFileW(LockPath(exePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return static_cast<bool>(held);
}

InstallPresence JoinInstall(const std::wstring& exePath, DWORD waitMs) {
  InstallPresence presence;
  const std::wstring path = LockPath(exePath);
  const ULONGLONG end = GetTickCount64() + waitMs;
  for (bool first = true;; first = false) {
    // Shared for reading only: other clients may join, nobody may claim
    // the install or delete the file while this handle is open.
    presence.handle.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (presence.handle) return presence;
    const DWORD error = GetLastError();
    const bool busy = IsBusy(path, error);
    if (first && busy) presence.waited = true;
    if (!busy || GetTickCount64() >= end) {
      LogWarn(L"start: the install's lock file could not be opened (error " + std::to_wstring(error) +
              L"); this client runs without it");
      return presence;
    }
    Sleep(kJoinRetryMs);
  }
}

void LeaveInstall(const std::wstring& exePath, UniqueHandle& presence) {
  if (!presence) return;
  presence.Reset();
  // Refused while another client holds its presence: the last one out removes it.
  DeleteFileW(LockPath(exePath).c_str());
}

std::vector<HWND> MainWindowsOfInstall(const std::wstring& exePath) { return FindMainWindows(exePath, false); }

HWND FindRunningClient(const std::wstring& exePath, DWORD waitMs) {
  const ULONGLONG end = GetTickCount64() + waitMs;
  for (;;) {
    const std::vector<HWND> found = FindMainWindows(exePath, true);
    if (!found.empty()) return found.front();
    if (GetTickCount64() >= end) return nullptr;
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
