#include "Installer.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "AppFolders.h"
#include "ClientProcess.h"
#include "FileNames.h"
#include "InstallLayout.h"
#include "InstallRegistration.h"
#include "InstanceGuard.h"
#include "Log.h"
#include "ModulePath.h"
#include "Product.h"
#include "Settings.h"
#include "StartCommand.h"
#include "WebMark.h"

namespace {
// Says why nothing was installed, unless the run is silent.
int Refuse(const std::wstring& command, const wchar_t* text) {
  LogError(std::wstring(L"install: refused, ") + text);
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

const wchar_t* Outcome(bool ok) { return ok ? L"done" : L"failed"; }

std::wstring ErrorText(DWORD error) { return L"error " + std::to_wstring(error); }
}  // namespace

std::wstring PerUserInstallFolder(bool create, std::vector<std::wstring>* made) {
  wchar_t appData[MAX_PATH] = {};
  SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
  std::wstring folder = std::wstring(appData) + L"\\" + product::kVendorFolder;
  if (create && CreateDirectoryW(folder.c_str(), nullptr) && made) made->push_back(folder);
  folder += std::wstring(L"\\") + product::kKey;
  if (create && CreateDirectoryW(folder.c_str(), nullptr) && made) made->push_back(folder);
  return folder + L"\\";
}

int InstallIfNeeded(const std::wstring& command) {
  const std::wstring exePath = ModuleFileName();
  // Without our own path there is nothing sound to copy or to name.
  if (exePath.empty() || FileNameOf(exePath).empty())
    return Refuse(command, L"无法读取安装程序所在的位置，请把它移到路径较短的文件夹后再运行。");
  if (IsInstalledCopy(InstallLayout(FolderOf(exePath)))) return kInstallNotNeeded;

  std::vector<std::wstring> made;
  const std::wstring installFolder = PerUserInstallFolder(true, &made);
  const InstallLayout install(installFolder);
  const std::wstring target = install.Exe();
  // An installed copy is never overwritten: it may be running. The download
  // may sit deeper than the short path limit, hence the extended form.
  const bool copied = CopyFileW(ExtendedLengthPath(exePath).c_str(), ExtendedLengthPath(target).c_str(), TRUE) != 0;
  const DWORD copyError = copied ? 0 : GetLastError();
  LogInfo(L"install: copy of the client " + (copied                            ? std::wstring(L"done")
                                              : copyError == ERROR_FILE_EXISTS ? L"kept, one is installed"
                                                                               : ErrorText(copyError)));
  const DWORD installed = GetFileAttributesW(ExtendedLengthPath(target).c_str());
  if (!copied && (installed == INVALID_FILE_ATTRIBUTES || (installed & FILE_ATTRIBUTE_DIRECTORY))) {
    // Nothing installed: the folders this run made go again (only while
    // empty, so nothing put there meanwhile is lost).
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) RemoveDirectoryW(folder->c_str());
    return Refuse(command, L"无法把程序复制到安装文件夹，安装没有完成。");
  }
  ReleaseHeldLog(HeldLogRelease::kWrite);  // the client is in place: from here on the log is written
  if (copied) {
    // The copy carries the download's web mark: without this every start
    // of the installed client would be warned about or checked again.
    LogInfo(std::wstring(L"install: web mark of the copy ") +
            (RemoveWebMark(ExtendedLengthPath(target)) ? L"removed or none" : L"could not be removed"));
  }

  UnistList items;
  CreateShortcut(target, std::wstring(product::kDisplayName) + L".lnk", true, items);
  CreateShortcut(install.Uninstaller(),
                 std::wstring(L"卸载") + product::kDisplayName + L".lnk", false, items);
  LogInfo(L"install: shortcuts, " + std::to_wstring(items.size()) + L" of 3 made");
  WriteUninstallEntry(installFolder, items);
  LogInfo(L"install: uninstall entry written");
  WriteUninstaller(installFolder);
  LogInfo(std::wstring(L"install: uninstaller ") +
          Outcome(GetFileAttributesW(install.Uninstaller().c_str()) != INVALID_FILE_ATTRIBUTES));
  AddUnistItem(items, target, kUnistFile);

  const std::wstring downloadedName = FileNameOf(exePath);
  const std::wstring iniPath = install.Settings();
  WriteInitialSettings(iniPath, downloadedName);
  LogInfo(std::wstring(L"install: settings ") +
          Outcome(ReadIniString(iniPath, L"inner", L"") == L"1"));  // never the downloaded name: it holds the ids
  const DownloadIds ids = SplitFileName(downloadedName);

  if (command == L"/s") {
    LogInfo(L"install: silent, the installed copy is not started");
  } else if (IsClientRunning()) {
    // Nothing is launched while a client runs; the one of this install
    // shows itself, so running the download again is not silent.
    const bool asked = AskRunningClientToShow(target, 0);
    LogInfo(asked ? L"install: a client runs, this install's one was asked to show itself"
                  : L"install: a client runs, nothing started");
  } else {
    const std::wstring parameters = InstalledCopyParameters(command);
    // No zone check: the installed copy is ours and unmarked, and a mark the
    // system could not let go must not stop the first start.
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof(start);
    start.fMask = SEE_MASK_NOZONECHECKS;
    start.lpVerb = L"open";
    start.lpFile = target.c_str();
    start.lpParameters = parameters.c_str();
    start.lpDirectory = installFolder.c_str();
    start.nShow = SW_SHOW;
    const bool started = ShellExecuteExW(&start) != 0;
    const DWORD startError = started ? 0 : GetLastError();
    LogInfo(L"install: installed copy started with \"" + parameters + L"\": " +
            (started ? std::wstring(L"done") : ErrorText(startError)));
  }

  AddUnistItem(items, iniPath, kUnistFile);
  AddUnistItem(items, install.UninstallListFolder(), kUnistFolder);
  AddUnistItem(items, product::kDisplayName, kUnistStartMenuFolder);
  AddUnistItem(items, product::kKey, kUnistInstallFolder);
  AddUnistItem(items, ids.uid, kUnistUid);
  AddUnistItem(items, product::kKey, kUnistProductKey);
  const bool listed = WriteUnistXml(installFolder, items);
  LogInfo(L"install: uninstall list of " + std::to_wstring(items.size()) + L" items " + Outcome(listed));
  return kInstalled;
}
