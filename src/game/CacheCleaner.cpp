/*
 * Frees memory and cache for a tray command. It trims the working sets of the processes it can
 * open, deletes URL-cache entries other than cookies, then empties the Internet cache folder.
 * ClearCache runs these steps in order and logs each result. StartClearCacheWorker runs ClearCache
 * and then a message box on a thread left running on its own. A shared counter caps how many such
 * threads may wait on their box at once.
 */
#include "CacheCleaner.h"

#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <wininet.h>

#include <atomic>
#include <cwctype>
#include <vector>

#include "LinkRemoval.h"
#include "Log.h"
#include "UniqueHandle.h"
#include "WorkerThread.h"

namespace {
bool IsDesktopIni(const wchar_t* name) { return _wcsicmp(name, L"desktop.ini") == 0; }

// One URL-cache entry at a time, in a buffer sized as the system reports.
class UrlCacheWalk {
 public:
  ~UrlCacheWalk() {
    if (m_find) FindCloseUrlCache(m_find);
  }
  INTERNET_CACHE_ENTRY_INFOW* First() {
    DWORD size = 0;
    // Called without a buffer only to learn the size the first entry needs; any other outcome, or
    // a zero size (such as an empty cache), ends the walk before it starts.
    FindFirstUrlCacheEntryW(nullptr, nullptr, &size);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return nullptr;
    Reserve(size);
    // When this fails, m_find stays null and First returns null, so Next is never reached.
    m_find = FindFirstUrlCacheEntryW(nullptr, Entry(), &size);
    return m_find ? Entry() : nullptr;
  }
  INTERNET_CACHE_ENTRY_INFOW* Next() {
    DWORD size = 0;
    // The same two-step size query for each further entry: a call that succeeds without a buffer,
    // or fails with any other error such as the end of the list, ends the walk.
    if (FindNextUrlCacheEntryW(m_find, nullptr, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
    Reserve(size);
    return FindNextUrlCacheEntryW(m_find, Entry(), &size) ? Entry() : nullptr;
  }

 private:
  void Reserve(DWORD size) {
    // assign replaces the previous entry's bytes, so a pointer returned earlier is no longer valid
    // after the next call.
    m_buffer.assign(size, 0);
    Entry()->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOW);
  }
  INTERNET_CACHE_ENTRY_INFOW* Entry() { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(m_buffer.data()); }

  HANDLE m_find = nullptr;
  std::vector<BYTE> m_buffer;  // BYTE-aligned storage is enough: vector's allocation is suitably aligned
};

}  // namespace

void EnableDebugPrivilege() {
  HANDLE opened = nullptr;
  // No result is reported: a missing token, an unknown privilege or a refused adjustment all
  // return the same way.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened)) return;
  const UniqueHandle token(opened);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, SE_DEBUG_NAME, &privileges.Privileges[0].Luid)) {
    AdjustTokenPrivileges(token.Get(), FALSE, &privileges, sizeof(privileges), nullptr, nullptr);
  }
}

bool TrimAllProcesses() {
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{sizeof(entry)};
  // A process that cannot be opened is skipped, so the result is true whenever the snapshot was
  // taken, however many processes were trimmed.
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    const UniqueHandle process(OpenProcess(PROCESS_ALL_ACCESS, TRUE, entry.th32ProcessID));
    if (!process) continue;
    // Passing -1 for both sizes asks the system to remove as many pages as it can from the working
    // set; EmptyWorkingSet then does the same through the process status API.
    SetProcessWorkingSetSize(process.Get(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    EmptyWorkingSet(process.Get());
  }
  return true;
}

void DeleteUrlCache() {
  UrlCacheWalk walk;
  for (INTERNET_CACHE_ENTRY_INFOW* entry = walk.First(); entry; entry = walk.Next()) {
    // Cookie entries are kept, and an entry without a source URL cannot be named for deletion.
    if (!(entry->CacheEntryType & COOKIE_CACHE_ENTRY) && entry->lpszSourceUrlName) {
      DeleteUrlCacheEntryW(entry->lpszSourceUrlName);
    }
  }
}

int DeleteFolderContents(const std::wstring& folder, bool deleteDesktopIni) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
  // A folder that cannot be listed (missing or denied) gives 0 with nothing touched.
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::wstring name = found.cFileName;
    // In a do-while, continue jumps to the FindNextFileW condition, so skipped names still advance
    // the search.
    if (name == L"." || name == L"..") continue;
    if (!deleteDesktopIni && IsDesktopIni(found.cFileName)) continue;
    const std::wstring path = folder + L"\\" + name;
    // Ask again rather than trust the listing: whatever cannot be read is
    // handled like a link, which is only ever removed, never entered.
    DWORD attributes = GetFileAttributesW(path.c_str());
    const bool isLink = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    // Read-only is cleared first, since DeleteFileW fails on a read-only file.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (isLink) {
      RemoveLinkItself(path);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Children go first because RemoveDirectoryW removes only an empty folder; a child that
      // cannot be deleted leaves its folder in place, and the nested call's result is ignored.
      DeleteFolderContents(path, deleteDesktopIni);
      RemoveDirectoryW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // 1 says only that the listing started, not that everything was deleted.
  return 1;
}

void ClearCache() {
  const bool trimmed = TrimAllProcesses();
  LogInfo(std::wstring(L"clear cache: memory trimming ") + (trimmed ? L"done" : L"failed"));
  // A failed trim shows its box and blocks this thread until it is answered; the cache steps still
  // follow.
  if (!trimmed) MessageBoxW(nullptr, L"清除失败", L"ZanduSablor", MB_OK);
  DeleteUrlCache();
  wchar_t cache[MAX_PATH] = {};
  const bool found = SHGetSpecialFolderPathW(nullptr, cache, CSIDL_INTERNET_CACHE, FALSE) != 0;
  // Nonzero when the folder was found and could be listed, 0 otherwise.
  const int emptied = found ? DeleteFolderContents(cache, false) : 0;
  LogInfo(std::wstring(L"clear cache: address cache emptied, cache folder ") + (emptied ? L"emptied" : L"not found"));
}

namespace {
// Tray workers whose thread has not ended: each waits on the player's
// answer to its box, so a player clicking on never answers would
// otherwise add threads and boxes without end.
std::atomic<int> g_clearCacheWorkers{0};
}  // namespace

int ClearCacheWorkersRunning() { return g_clearCacheWorkers; }

bool StartClearCacheWorker() {
  // Incrementing before the check reserves a slot atomically: with the cap of 3, a fourth
  // concurrent call sees 4, gives its slot back and returns false.
  if (++g_clearCacheWorkers > kMaxClearCacheWorkers) {
    --g_clearCacheWorkers;
    LogInfo(L"clear cache: " + std::to_wstring(kMaxClearCacheWorkers) + L" clearings wait on their answer already; not started");
    return false;
  }
  WorkerThread worker;
  const bool started = worker.Start([](const StopRequest&) {
    ClearCache();
    MessageBoxW(nullptr, L"清除缓存成功", L"清除提示", MB_OK);
    // The slot is freed only after the player answers the box, so a box left open keeps holding
    // its slot.
    --g_clearCacheWorkers;
  });
  // A thread that never started gives its slot back here instead.
  if (!started) --g_clearCacheWorkers;
  // It waits on the player's answer, and shares nothing: nobody waits for it.
  worker.LeaveBehind();
  return started;
}
