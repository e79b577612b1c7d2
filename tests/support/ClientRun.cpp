#include "ClientRun.h"

#include <shlobj.h>
#include <tlhelp32.h>
#include <wrl/client.h>

#include <cwctype>

#include "TempFolder.h"

using Microsoft::WRL::ComPtr;

ProgramRun RunProgram(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs,
                      const std::wstring& folder) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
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

int CountProcessesNamed(const std::wstring& exeName) {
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
std::wstring Special(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE);
  return path;
}
}  // namespace

std::wstring RoamingAppData() { return Special(CSIDL_APPDATA); }
std::wstring InstallFolder() { return RoamingAppData() + L"\\velgame\\qe\\"; }
std::wstring StartMenuProductFolder() { return Special(CSIDL_STARTMENU) + L"\\程序\\Sablor"; }
std::wstring StartMenuLinkFolder() { return StartMenuProductFolder() + L"\\Sablor\\"; }
std::wstring DesktopFolder() { return Special(CSIDL_DESKTOPDIRECTORY) + L"\\"; }

void RemoveInstall() {
  WaitUntilNoProcessNamed(L"qe.exe");
  RemovePath(RoamingAppData() + L"\\velgame");
  RemovePath(StartMenuProductFolder());
  RemovePath(DesktopFolder() + L"Sablor.lnk");
  RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
}

std::wstring ShortcutTarget(const std::wstring& linkPath) {
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
      FAILED(link.As(&file)) || FAILED(file->Load(linkPath.c_str(), STGM_READ))) {
    return {};
  }
  wchar_t target[MAX_PATH] = {};
  if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return {};
  return target;
}

std::wstring RegistryValue::Text() const {
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  return text.substr(0, text.find(L'\0'));
}

RegistryValue ReadRegistryValue(HKEY root, const std::wstring& key, const std::wstring& name) {
  RegistryValue value;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return value;
  DWORD size = 0;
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

std::wstring IniValue(const std::wstring& iniPath, const std::wstring& section, const std::wstring& key) {
  wchar_t buffer[1024] = {};
  GetPrivateProfileStringW(section.c_str(), key.c_str(), L"<absent>", buffer, 1024, iniPath.c_str());
  return buffer;
}

std::vector<std::wstring> IniKeys(const std::wstring& iniPath, const std::wstring& section) {
  std::vector<wchar_t> buffer(32768);
  const DWORD length = GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), iniPath.c_str());
  std::vector<std::wstring> keys;
  for (DWORD i = 0; i < length && buffer[i];) {
    keys.emplace_back(&buffer[i]);
    i += static_cast<DWORD>(keys.back().size()) + 1;
  }
  return keys;
}
