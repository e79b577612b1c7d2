/*
 * Helps tests drive the built client as a player would: start programs and wait on them, find
 * their windows, and count or end processes by executable name. It also clears what an install
 * leaves in the profile and reads back shortcuts, registry values and INI settings. Programs run
 * in their own folder unless told otherwise, and StartedProgram ends its process by force when
 * destroyed. Clients are first asked to close by posting a command to their windows, and are
 * forced only after the time allowed. INI reads take the settings lock and flush the profile cache
 * first.
 */
#include "ClientRun.h"

#include <shlobj.h>
#include <tlhelp32.h>
#include <wrl/client.h>

#include <cwctype>

#include "Settings.h"
#include "TempFolder.h"

using Microsoft::WRL::ComPtr;

ProgramRun RunProgram(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs,
                      const std::wstring& folder) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  // The program's own folder is everything up to and including the last backslash: C:\a\b.exe
  // gives C:\a\.
  std::wstring workFolder = folder.empty() ? exe.substr(0, exe.rfind(L'\\') + 1) : folder;
  STARTUPINFOW startup{sizeof(startup)};
  PROCESS_INFORMATION info{};
  ProgramRun run;
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, workFolder.c_str(),
                      &startup, &info)) {
    return run;
  }
  if (WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    run.finished = true;
    GetExitCodeProcess(info.hProcess, &run.exitCode);
  } else {
    TerminateProcess(info.hProcess, 99);
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return run;
}

StartedProgram::StartedProgram(const std::wstring& exe, const std::wstring& arguments, const std::wstring& in) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  const std::wstring folder = in.empty() ? exe.substr(0, exe.rfind(L'\\') + 1) : in;
  STARTUPINFOW startup{sizeof(startup)};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &m_info)) {
    // A zeroed m_info makes Started() false, so the destructor and the waits do nothing.
    m_info = {};
  }
}

StartedProgram::~StartedProgram() {
  if (!m_info.hProcess) return;
  if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(m_info.hProcess, 99);
    // Waits up to 5 seconds so the process is really gone before its handles close.
    WaitForSingleObject(m_info.hProcess, 5000);
  }
  CloseHandle(m_info.hThread);
  CloseHandle(m_info.hProcess);
}

namespace {
// Shared with FindProcessWindow through EnumWindows' LPARAM. The callback fills found with the
// first match.
struct WindowSearch {
  DWORD process;
  const std::wstring* title;
  bool shownOnly;
  HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  // Titles are compared whole and case-sensitively, and at most 255 characters are read. Returning
  // FALSE stops the enumeration at the first match.
  if (process == search->process && (!search->shownOnly || IsWindowVisible(hwnd)) && *search->title == title) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND StartedProgram::WaitForWindow(const std::wstring& title, DWORD timeoutMs, bool shownOnly) const {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (Started()) {
    WindowSearch search{m_info.dwProcessId, &title, shownOnly, nullptr};
    EnumWindows(&FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    // The 50 ms wait on the process doubles as the polling pause and ends the search early, with
    // null, when the program exits.
    if (GetTickCount64() > end || WaitForSingleObject(m_info.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  return nullptr;
}

bool StartedProgram::WaitForExit(DWORD& exitCode, DWORD timeoutMs) const {
  if (!Started() || WaitForSingleObject(m_info.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  return GetExitCodeProcess(m_info.hProcess, &exitCode) != 0;
}

int CountProcessesNamed(const std::wstring& exeName) {
  // Both sides are lowercased with towlower before comparing, so "QE.exe" matches "qe.exe". A
  // failed snapshot counts as 0.
  auto lower = [](std::wstring s) {
    for (auto& c : s) c = towlower(c);
    return s;
  };
  const std::wstring wanted = lower(exeName);
  int count = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{sizeof(entry)};
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (lower(entry.szExeFile) == wanted) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

bool WaitUntilNoProcessNamed(const std::wstring& exeName, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (CountProcessesNamed(exeName) > 0) {
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
  return true;
}

namespace {
constexpr UINT kTrayExitCommand = 40007;

// Posts the exit command to every top-level window with the client's title, except this process's
// own. It returns TRUE so every window is visited.
BOOL CALLBACK AskClientToExit(HWND hwnd, LPARAM) {
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (std::wstring(title) == L"ZanduSablor" && process != GetCurrentProcessId()) {
    PostMessageW(hwnd, WM_COMMAND, kTrayExitCommand, 0);
  }
  return TRUE;
}

void TerminateProcessesNamed(const std::wstring& exeName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry{sizeof(entry)};
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, exeName.c_str()) != 0) continue;
    // Processes that cannot be opened for termination are passed over.
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID)) {
      TerminateProcess(process, 99);
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
}

std::wstring Special(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // The buffer starts zeroed, so a failed lookup returns an empty path.
  SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
  return path;
}
}  // namespace

void ExitRunningClients(DWORD timeoutMs) {
  // The previous version runs as qe.old.exe for a session whose rollback could not move its files.
  const auto running = [] { return CountProcessesNamed(L"qe.exe") + CountProcessesNamed(L"qe.old.exe"); };
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  // The exit command is posted again every 100 ms, which also reaches windows created after the
  // first round. Whatever still runs at the deadline is terminated below, with up to 5 seconds'
  // wait for each name.
  while (running() > 0 && GetTickCount64() < end) {
    EnumWindows(&AskClientToExit, 0);
    Sleep(100);
  }
  TerminateProcessesNamed(L"qe.exe");
  TerminateProcessesNamed(L"qe.old.exe");
  WaitUntilNoProcessNamed(L"qe.exe", 5000);
  WaitUntilNoProcessNamed(L"qe.old.exe", 5000);
}

std::wstring RoamingAppData() { return Special(CSIDL_APPDATA); }
// RoamingAppData has no trailing backslash, so one is added here.
std::wstring InstallFolder() { return RoamingAppData() + L"\\velgame\\qe\\"; }
std::wstring ProgramsFolder() { return Special(CSIDL_PROGRAMS); }
std::wstring StartMenuProductFolder() { return ProgramsFolder() + L"\\Sablor"; }
std::wstring LegacyProgramsFolder() { return Special(CSIDL_STARTMENU) + L"\\程序"; }
std::wstring StartMenuLinkFolder() { return StartMenuProductFolder() + L"\\Sablor\\"; }
std::wstring DesktopFolder() { return Special(CSIDL_DESKTOPDIRECTORY) + L"\\"; }

void RemoveInstall() {
  ExitRunningClients();
  // A program that has just ended may hold its log a moment longer on a
  // loaded machine: the folder goes once nothing holds it.
  const std::wstring folder = RoamingAppData() + L"\\velgame";
  // Up to 50 tries 100 ms apart, about 5 seconds. It stops once removal succeeds or the folder is
  // gone.
  for (int attempt = 0; attempt < 50 && !RemovePath(folder) && FolderExists(folder); ++attempt) Sleep(100);
  RemovePath(StartMenuProductFolder());
  RemovePath(LegacyProgramsFolder() + L"\\Sablor");
  RemovePath(DesktopFolder() + L"Sablor.lnk");
  RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"qe");
}

std::wstring ShortcutTarget(const std::wstring& linkPath) {
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  // Needs COM initialized on the calling thread; otherwise creation fails and "" is returned.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
      FAILED(link.As(&file)) || FAILED(file->Load(linkPath.c_str(), STGM_READ))) {
    return {};
  }
  wchar_t target[MAX_PATH] = {};
  // SLGP_RAWPATH returns the stored path without expanding environment variables.
  if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return {};
  return target;
}

std::wstring RegistryValue::Text() const {
  // Bytes are read as wide characters, so an odd trailing byte is dropped. The text stops at its
  // first null, or runs to the end when there is none.
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  return text.substr(0, text.find(L'\0'));
}

RegistryValue ReadRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name) {
  RegistryValue value;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  // The first query only learns the size. The value counts as present only when the second query,
  // into a buffer of that size, succeeds.
  if (RegQueryValueExW(opened, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.data.resize(size);
    value.present =
        RegQueryValueExW(opened, name.c_str(), nullptr, &value.type, value.data.data(), &size) == ERROR_SUCCESS;
  }
  RegCloseKey(opened);
  return value;
}

bool RegistryKeyExists(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

namespace {
// Read as a client reads: under the install's settings lock, so a client
// rewriting the file meanwhile (after its first frame, say) is never seen
// half-way, and from the file rather than this process's cached copy.
class LockedIniRead {
 public:
  // m_lock is constructed before this body runs, so the cache flush and the read that follows both
  // happen under the lock.
  explicit LockedIniRead(const std::wstring& iniPath) : m_lock(iniPath) {
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, iniPath.c_str());
  }

 private:
  SettingsLock m_lock;
};
}  // namespace

std::wstring IniValue(const std::wstring& iniPath, const std::wstring& section, const std::wstring& key) {
  const LockedIniRead read(iniPath);
  wchar_t buffer[1024] = {};
  // Values longer than 1023 characters come back cut short.
  GetPrivateProfileStringW(section.c_str(), key.c_str(), L"<absent>", buffer, 1024, iniPath.c_str());
  return buffer;
}

std::vector<std::wstring> IniKeys(const std::wstring& iniPath, const std::wstring& section) {
  const LockedIniRead read(iniPath);
  std::vector<wchar_t> buffer(32768);
  const DWORD length = GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), iniPath.c_str());
  std::vector<std::wstring> keys;
  // With a null key the call returns the names separated by nulls: "a\0bc\0\0" gives "a", then
  // "bc", and the walk stops at index 5.
  for (DWORD i = 0; i < length && buffer[i];) {
    keys.emplace_back(&buffer[i]);
    i += static_cast<DWORD>(keys.back().size()) + 1;
  }
  return keys;
}
