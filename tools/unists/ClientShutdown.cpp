/*
 * Finds the running copies of one client program by file name and then by full canonical image
 * path, and ends them in two rounds. Each is first asked to close through WM_CLOSE on its unowned
 * top-level windows; what still runs after the grace period is terminated and waited for once
 * more. One deadline is shared by all the waits of a round.
 */
#include "ClientShutdown.h"

#include <tlhelp32.h>

#include <memory>
#include <vector>

#include "UninstallPlan.h"

namespace {
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

constexpr UINT kTerminatedExitCode = 1;

// With no backslash rfind gives npos, and npos + 1 wraps to 0, so the whole string is the name.
std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

std::wstring ImagePath(HANDLE process) {
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  // size comes back as the count of characters written, so the string carries no trailing zeros.
  if (!QueryFullProcessImageNameW(process, 0, path, &size)) return {};
  return std::wstring(path, size);
}

bool IsSameFile(const std::wstring& a, const std::wstring& b) {
  const auto first = CanonicalPath(a);
  const auto second = CanonicalPath(b);
  // False when either path cannot be made canonical.
  return first && second && SameName(*first, *second);
}

// Running processes of `clientExe`, opened for waiting and ending.
std::vector<std::pair<DWORD, UniqueHandle>> FindClients(const std::wstring& clientExe) {
  std::vector<std::pair<DWORD, UniqueHandle>> clients;
  const std::wstring exeName = FileNameOf(clientExe);
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // Released rather than closed, since unique_ptr would pass this non-null invalid value to
  // CloseHandle.
  if (snapshot.get() == INVALID_HANDLE_VALUE) {
    snapshot.release();
    return clients;
  }
  // dwSize must be set before Process32FirstW.
  PROCESSENTRY32W entry{sizeof(entry)};
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    // Zero identifiers are the idle process; the first entry may be a real program.
    if (entry.th32ProcessID == 0 || entry.th32ProcessID == GetCurrentProcessId()) continue;
    if (!SameName(entry.szExeFile, exeName)) continue;
    UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.th32ProcessID));
    // The name test is only a cheap filter; comparing canonical full paths leaves alone a program
    // with the same file name in another folder. Processes that cannot be opened are skipped.
    if (process && IsSameFile(ImagePath(process.get()), clientExe)) {
      clients.emplace_back(entry.th32ProcessID, std::move(process));
    }
  }
  return clients;
}

struct CloseRequest {
  DWORD processId;
};

BOOL CALLBACK PostCloseToWindow(HWND window, LPARAM param) {
  const auto* request = reinterpret_cast<const CloseRequest*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Returning TRUE lets the enumeration go on over every top-level window.
  if (owner == request->processId && !GetWindow(window, GW_OWNER)) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

bool WaitForAll(const std::vector<std::pair<DWORD, UniqueHandle>>& clients, DWORD timeoutMs) {
  // One deadline for the whole list: with 5000 ms and a first process that takes 3000 ms, the rest
  // share the remaining 2000.
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (const auto& client : clients) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
    if (WaitForSingleObject(client.second.get(), left) != WAIT_OBJECT_0) return false;
  }
  return true;
}
}  // namespace

bool CloseRunningClient(const std::wstring& clientExe, DWORD graceMs) {
  const auto clients = FindClients(clientExe);
  if (clients.empty()) return true;
  for (const auto& client : clients) {
    CloseRequest request{client.first};
    EnumWindows(PostCloseToWindow, reinterpret_cast<LPARAM>(&request));
  }
  if (WaitForAll(clients, graceMs)) return true;
  for (const auto& client : clients) {
    if (WaitForSingleObject(client.second.get(), 0) != WAIT_OBJECT_0) {
      TerminateProcess(client.second.get(), kTerminatedExitCode);
    }
  }
  return WaitForAll(clients, graceMs);
}
