#include "Log.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "NamedMutexHold.h"
#include "UniqueHandle.h"

namespace {
constexpr DWORD kLockWaitMs = 200;

// Plain storage, never destroyed: the crash guard's thread may read it
// while the process is already taking its objects apart.
SRWLOCK g_folderLock = SRWLOCK_INIT;
wchar_t g_folder[1024] = {};
// Lines held while the run has written nothing yet; null when not holding.
// Freed on release, never at exit, for the same reason.
std::vector<std::string>* g_held = nullptr;
size_t g_heldDropped = 0;

// Creates the folder and any missing parents.
void CreateFolderTree(const std::wstring& folder) {
  std::wstring path = folder;
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  if (path.empty() || GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  const size_t parent = path.find_last_of(L'\\');
  if (parent != std::wstring::npos && parent > 2) CreateFolderTree(path.substr(0, parent));
  CreateDirectoryW(path.c_str(), nullptr);
}

// One name for the folder whatever path spells it (the clients of an
// install may have been started through different spellings): its volume
// and index where the file system gives them, else its folded path.
std::wstring FolderTag(const std::wstring& folder) {
  const UniqueHandle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = handle && GetFileInformationByHandle(handle.Get(), &info);
  if (!read || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return PathTag(folder);
  wchar_t text[32];
  swprintf(text, 32, L"%08lx-%08lx%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
           static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
  return text;
}

unsigned long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
}  // namespace

void SetLogFolder(const std::wstring& folder) {
  std::wstring stored = WithBackslash(folder);
  if (stored.size() >= ARRAYSIZE(g_folder)) stored.clear();  // too long to keep: no log
  AcquireSRWLockExclusive(&g_folderLock);
  stored.copy(g_folder, stored.size());
  g_folder[stored.size()] = L'\0';
  ReleaseSRWLockExclusive(&g_folderLock);
}

std::wstring LogFolder() {
  AcquireSRWLockShared(&g_folderLock);
  std::wstring folder = g_folder;
  ReleaseSRWLockShared(&g_folderLock);
  return folder;
}

void HoldLog() {
  AcquireSRWLockExclusive(&g_folderLock);
  if (!g_held) g_held = new std::vector<std::string>();
  ReleaseSRWLockExclusive(&g_folderLock);
}

void ReleaseHeldLog(HeldLogRelease how) {
  AcquireSRWLockExclusive(&g_folderLock);
  std::vector<std::string>* held = g_held;
  const size_t dropped = g_heldDropped;
  g_held = nullptr;
  g_heldDropped = 0;
  std::wstring folder = g_folder;
  if (held && how == HeldLogRelease::kIfFolderExists && !folder.empty()) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      g_folder[0] = L'\0';  // nothing of this run may make the folder now
      folder.clear();
    }
  }
  ReleaseSRWLockExclusive(&g_folderLock);
  if (!held) return;
  if (!folder.empty()) {
    for (const std::string& line : *held) AppendLogLine(folder, line);
    if (dropped > 0) {
      SYSTEMTIME now{};
      GetLocalTime(&now);
      AppendLogLine(folder, FormatLogLine(now, GetCurrentProcessId(), GetCurrentThreadId(), LogLevel::kWarn,
                                          std::to_wstring(dropped) + L" lines were not kept while the log was held"));
    }
  }
  delete held;
}

void LogEvent(LogLevel level, const std::wstring& text) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  AcquireSRWLockExclusive(&g_folderLock);
  const std::wstring folder = g_folder;
  const bool held = g_held != nullptr && !folder.empty();
  if (held) {
    if (g_held->size() < kHeldLogLines) {
      g_held->push_back(FormatLogLine(now, GetCurrentProcessId(), GetCurrentThreadId(), level, text));
    } else {
      ++g_heldDropped;
    }
  }
  ReleaseSRWLockExclusive(&g_folderLock);
  if (held || folder.empty()) return;
  AppendLogLine(folder, FormatLogLine(now, GetCurrentProcessId(), GetCurrentThreadId(), level, text));
}

bool AppendLogLine(const std::wstring& folder, const std::string& line, unsigned long long rotateBytes) {
  const std::wstring base = WithBackslash(folder);
  CreateFolderTree(base);  // first: the lock is named after the folder itself
  NamedMutexHold lock(L"Local\\qe-log-" + FolderTag(base));
  if (lock.Wait(kLockWaitMs) != NamedMutexHold::Outcome::kHeld) return false;  // abandoned counts: a writer died, the file is whole
  const std::wstring current = base + InstallLayout::kLogName;
  const unsigned long long size = FileSize(current);
  if (size > 0 && size + line.size() > rotateBytes) {
    MoveFileExW(current.c_str(), (base + InstallLayout::kOlderLogName).c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  // Appending through FILE_APPEND_DATA puts each write at the end even when
  // another process wrote in between.
  const UniqueHandle file(CreateFileW(current.c_str(), FILE_APPEND_DATA,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}
