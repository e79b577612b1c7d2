#include "AppFolders.h"

#include <windows.h>
#include <shlobj.h>

#include "ModulePath.h"

std::wstring GetExeFolder() {
  const std::wstring full = ModuleFileName();
  const size_t slash = full.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
}

std::wstring GetDataFolder() {
  wchar_t appData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)) || !appData[0]) {
    // Without the special folder the suffix alone would name a folder at the
    // root of the current drive: nothing is created there.
    return L"\\Zanduwd\\";
  }
  const std::wstring folder = std::wstring(appData) + L"\\Zanduwd\\";
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}
