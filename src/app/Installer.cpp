#include "Installer.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "ClientProcess.h"
#include "FileNames.h"
#include "InstallRegistration.h"
#include "ModulePath.h"
#include "Product.h"
#include "Settings.h"
#include "StartCommand.h"

namespace {
// Says why nothing was installed, unless the run is silent.
int Refuse(const std::wstring& command, const wchar_t* text) {
  if (command != L"/s") MessageBoxW(nullptr, text, product::kDisplayName, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return kInstallRefused;
}

void WriteInitialSettings(const std::wstring& iniPath, const std::wstring& downloadedName) {
  WriteIniString(iniPath, L"key", L"");
  WriteIniString(iniPath, L"uid", L"");
  WriteIniString(iniPath, L"start", L"0");
  WriteIniString(iniPath, L"gid", product::kGameId);
  WriteIniString(iniPath, L"Install", L"");
  WriteIniString(iniPath, L"DName", L"");
  WriteIniString(iniPath, L"hotkey", L"121");
  WriteIniString(iniPath, L"hotName", L"F10");
  WriteIniString(iniPath, L"filename", downloadedName);
  WriteIniString(iniPath, L"inner", L"1");
}
}  // namespace

std::wstring PerUserInstallFolder(bool create) {
  wchar_t appData[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
  std::wstring folder = std::wstring(appData) + L"\\" + product::kVendorFolder;
  if (create) CreateDirectoryW(folder.c_str(), nullptr);
  folder += std::wstring(L"\\") + product::kKey;
  if (create) CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\";
}

bool IsInstalledCopy(const std::wstring& exeFolder) {
  const std::wstring ini = exeFolder + product::kIniName;
  if (GetFileAttributesW(ini.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  wchar_t inner[100] = {};
  GetPrivateProfileStringW(kSettingsSection, L"inner", L"", inner, 100, ini.c_str());
  return std::wstring(inner) == L"1";
}

int InstallIfNeeded(const std::wstring& command) {
  const std::wstring exePath = ModuleFileName();
  // Without our own path there is nothing sound to copy or to name.
  if (exePath.empty() || FileNameOf(exePath).empty())
    return Refuse(command, L"无法读取安装程序所在的位置，请把它移到路径较短的文件夹后再运行。");
  if (IsInstalledCopy(FolderOf(exePath))) return kInstallNotNeeded;

  const std::wstring installFolder = PerUserInstallFolder(true);
  const std::wstring target = installFolder + product::kExeName;
  // An installed copy is never overwritten: it may be running. The download
  // may sit deeper than the short path limit, hence the extended form.
  const bool copied = CopyFileW(ExtendedLengthPath(exePath).c_str(), ExtendedLengthPath(target).c_str(), TRUE);
  const DWORD installed = GetFileAttributesW(target.c_str());
  if (!copied && (installed == INVALID_FILE_ATTRIBUTES || (installed & FILE_ATTRIBUTE_DIRECTORY))) {
    return Refuse(command, L"无法把程序复制到安装文件夹，安装没有完成。");
  }

  UnistList items;
  CreateShortcut(target, std::wstring(product::kDisplayName) + L".lnk", true, items);
  CreateShortcut(installFolder + product::kUninstallerName,
                 std::wstring(L"卸载") + product::kDisplayName + L".lnk", false, items);
  WriteUninstallEntry(installFolder, items);
  WriteUninstaller(installFolder);
  AddUnistItem(items, target, kUnistFile);

  const std::wstring downloadedName = FileNameOf(exePath);
  const std::wstring iniPath = installFolder + product::kIniName;
  WriteInitialSettings(iniPath, downloadedName);
  const DownloadIds ids = SplitFileName(downloadedName);

  if (command != L"/s" && !IsClientRunning()) {
    const std::wstring parameters = InstalledCopyParameters(command);
    ShellExecuteW(nullptr, L"open", target.c_str(), parameters.c_str(), installFolder.c_str(), SW_SHOW);
  }

  AddUnistItem(items, iniPath, kUnistFile);
  AddUnistItem(items, installFolder + product::kUninstallListFolder, kUnistFolder);
  AddUnistItem(items, product::kDisplayName, kUnistStartMenuFolder);
  AddUnistItem(items, product::kKey, kUnistInstallFolder);
  AddUnistItem(items, ids.uid, kUnistUid);
  AddUnistItem(items, product::kKey, kUnistProductKey);
  WriteUnistXml(installFolder, items);
  return kInstalled;
}
