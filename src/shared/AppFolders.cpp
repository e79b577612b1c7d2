#include "AppFolders.h"

#include <windows.h>
#include <shlobj.h>

#include "ModulePath.h"
#include "Settings.h"

std::wstring GetExeFolder() {
  const std::wstring full = ModuleFileName();
  const size_t slash = full.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
}

InstallLayout ThisInstall() { return InstallLayout(GetExeFolder()); }

bool IsInstalledCopy(const InstallLayout& install) {
  // Read without the settings lock: this is asked before the face, and a
  // missing file means no install at all.
  const std::wstring ini = install.Settings();
  if (GetFileAttributesW(ini.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  wchar_t inner[100] = {};
  GetPrivateProfileStringW(kSettingsSection, L"inner", L"", inner, 100, ini.c_str());
  return std::wstring(inner) == L"1";
}

std::wstring GetDataFolder() {
  const std::wstring name = WithBackslash(L"\\" + std::wstring(InstallLayout::kDataFolderName));
  wchar_t appData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)) || !appData[0]) {
    // Without the special folder the name alone would name a folder at the
    // root of the current drive: nothing is created there.
    return name;
  }
  const std::wstring folder = std::wstring(appData) + name;
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}
