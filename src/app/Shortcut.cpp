#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include "InstallRegistration.h"
#include "Product.h"

using Microsoft::WRL::ComPtr;

namespace {
std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return {};
  return path;
}

// Creates a folder and any missing parents (a fresh profile may lack even
// the start menu itself).
void CreateFolderPath(const std::wstring& folder) {
  if (folder.empty() || GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}
}  // namespace

bool CreateShortcut(const std::wstring& target, const std::wstring& linkName, bool alsoOnDesktop, UnistList& list) {
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) ||
      FAILED(link.As(&file))) {
    return false;
  }
  // The start menu's own programs folder (named "程序" on a Chinese
  // system): Windows 10 and 11 list in "All apps" only what is under it.
  const std::wstring programs = SpecialFolder(CSIDL_PROGRAMS);
  const std::wstring programFolder = programs + L"\\" + product::kDisplayName;
  const std::wstring linkFolder = programFolder + L"\\" + product::kDisplayName;
  if (!programs.empty()) {
    CreateFolderPath(programFolder);
    CreateFolderPath(linkFolder);
  }

  link->SetPath(target.c_str());
  const std::wstring menuLink = linkFolder + L"\\" + linkName;
  if (!programs.empty() && SUCCEEDED(file->Save(menuLink.c_str(), TRUE))) {
    AddUnistItem(list, menuLink, kUnistFile);
  }
  if (alsoOnDesktop) {
    const std::wstring desktop = SpecialFolder(CSIDL_DESKTOPDIRECTORY);
    const std::wstring desktopLink = desktop + L"\\" + linkName;
    if (!desktop.empty() && SUCCEEDED(file->Save(desktopLink.c_str(), TRUE))) {
      AddUnistItem(list, desktopLink, kUnistFile);
    }
  }
  return true;
}
