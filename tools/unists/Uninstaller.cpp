#include "Uninstaller.h"

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "BootCommand.h"
#include "ClientShutdown.h"
#include "InstallLayout.h"
#include "ModulePath.h"
#include "PageEngineKeys.h"
#include "Product.h"
#include "Removal.h"
#include "SelfDelete.h"
#include "UninstallPlan.h"
#include "UninstallReport.h"
#include "UnistListReader.h"

namespace {
constexpr DWORD kClientGraceMs = 5000;
constexpr DWORD kFinishRetryMs = 5000;

// Full, long form of a path the system gave us; the rules compare canonical text.
std::wstring LongForm(const std::wstring& path) {
  if (path.empty()) return path;
  wchar_t full[MAX_PATH] = {};
  const DWORD fullLength = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  if (fullLength == 0 || fullLength >= MAX_PATH) return path;
  wchar_t longer[MAX_PATH] = {};
  const DWORD longLength = GetLongPathNameW(full, longer, MAX_PATH);
  return longLength > 0 && longLength < MAX_PATH ? std::wstring(longer, longLength) : std::wstring(full, fullLength);
}

std::wstring SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return LongForm(path);
}

std::wstring OwnExe() {
  const std::wstring path = ModuleFileName();
  return path.empty() ? path : LongForm(path);
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

InstallContext CurrentContext(const std::wstring& ownExe) {
  return InstallContext{SpecialFolder(CSIDL_APPDATA), FolderOf(ownExe), SpecialFolder(CSIDL_STARTMENU),
                        SpecialFolder(CSIDL_DESKTOPDIRECTORY), SpecialFolder(CSIDL_PROGRAMS)};
}

int Box(const std::wstring& text, UINT style) {
  return MessageBoxW(nullptr, text.c_str(), CaptionText().c_str(), style | MB_SETFOREGROUND);
}

// The uninstall entry goes only when it is this install's: its command
// starts this install's uninstaller.
bool RemoveUninstallEntry(const std::wstring& subKey, const std::wstring& uninstallerExe) {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  wchar_t command[1024] = {};
  DWORD size = sizeof(command) - sizeof(wchar_t);
  DWORD type = 0;
  const bool read = RegQueryValueExW(key, L"UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(command),
                                     &size) == ERROR_SUCCESS &&
                    (type == REG_SZ || type == REG_EXPAND_SZ);
  RegCloseKey(key);
  if (!read || !IsOwnUninstallCommand(command, uninstallerExe)) return false;
  return RemoveRegistryTree(HKEY_CURRENT_USER, subKey);
}

// The start at boot goes only when it starts this install's client; a
// value that names another install is that install's.
bool RemoveOwnBootCommand(const std::wstring& clientExe) {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  if (opened != ERROR_SUCCESS) return false;
  wchar_t command[1024] = {};
  DWORD size = sizeof(command) - sizeof(wchar_t);
  DWORD type = 0;
  const LONG read = RegQueryValueExW(key, kRunValueName, nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
  bool ok = true;
  if (read == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) &&
      BootCommandStarts(command, clientExe)) {
    ok = RegDeleteValueW(key, kRunValueName) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}

// The page engine's values the client wrote for itself (named after its
// file); other programs' values and the keys themselves stay.
bool RemovePageEngineValues(std::vector<std::wstring>& notRemoved) {
  bool all = true;
  for (const wchar_t* feature : page_engine::kWrittenFeatures) {
    const std::wstring subKey = std::wstring(page_engine::kFeatureControlKey) + L"\\" + feature;
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_SET_VALUE, &key);
    if (opened == ERROR_FILE_NOT_FOUND) continue;
    LONG deleted = opened;
    if (opened == ERROR_SUCCESS) {
      deleted = RegDeleteValueW(key, InstallLayout::kExeName);
      RegCloseKey(key);
    }
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) {
      notRemoved.push_back(L"HKEY_CURRENT_USER\\" + subKey + L"\\" + InstallLayout::kExeName);
      all = false;
    }
  }
  return all;
}

bool Execute(const Step& step, const std::wstring& uninstallerExe) {
  switch (step.kind) {
    case StepKind::kDeleteFile:
      return NoLinkBetween(step.anchor, step.target) && RemoveFile(step.target);
    case StepKind::kDeleteTree:
      return NoLinkBetween(step.anchor, step.target) && RemoveTree(step.target);
    case StepKind::kDeleteStartMenuFolder: {
      if (!NoLinkBetween(step.anchor, step.target) || !RemoveTree(step.target)) return false;
      // An earlier install's "程序" goes only when nothing else is in it;
      // the system's programs folder (the anchor) always stays.
      const std::wstring parent = FolderOf(step.target);
      if (!SameName(parent, step.anchor)) RemoveEmptyFolder(parent);
      return true;
    }
    case StepKind::kDeleteUninstallKey:
      return RemoveUninstallEntry(step.target, uninstallerExe);
    case StepKind::kDeleteProductKey:
      return RemoveRegistryTree(HKEY_CURRENT_USER, step.target);
    case StepKind::kDeleteInstallFolder:
      break;  // last, see below
  }
  return false;
}

std::wstring Describe(const Step& step) {
  const bool registry = step.kind == StepKind::kDeleteUninstallKey || step.kind == StepKind::kDeleteProductKey;
  return registry ? L"HKEY_CURRENT_USER\\" + step.target : step.target;
}

// `handle` is a live process whose program is `exe`.
bool IsRunningProgram(std::uintptr_t handle, const std::wstring& exe) {
  const auto process = reinterpret_cast<HANDLE>(handle);
  if (!process || WaitForSingleObject(process, 0) != WAIT_TIMEOUT) return false;
  std::wstring image(32768, L'\0');
  DWORD size = static_cast<DWORD>(image.size());
  if (!QueryFullProcessImageNameW(process, 0, image.data(), &size)) return false;
  image.resize(size);
  const auto running = CanonicalPath(LongForm(image));
  const auto expected = CanonicalPath(LongForm(exe));
  return running && expected && SameName(*running, *expected);
}

void ChangeToTempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  if (GetTempPathW(MAX_PATH + 1, temp)) SetCurrentDirectoryW(temp);
}
}  // namespace

int RunUninstaller(const UninstallerArguments& arguments) {
  const std::wstring ownExe = OwnExe();
  const InstallContext context = CurrentContext(ownExe);
  const auto install = InstallFolderOf(context);
  if (!install) {
    if (!arguments.silent) Box(NotAnInstallText(), MB_OK | MB_ICONERROR);
    return kNotAnInstall;
  }
  if (!arguments.silent && Box(ConfirmText(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return kCancelled;
  }
  ChangeToTempFolder();  // a working folder inside the install would keep it from going

  const std::wstring installFolder = *install;
  const std::wstring clientExe = InstallLayout(installFolder).Exe();
  CloseRunningClient(clientExe, kClientGraceMs);

  UninstallOutcome outcome;
  if (!RemoveOwnBootCommand(clientExe)) {
    outcome.notRemoved.push_back(std::wstring(L"HKEY_CURRENT_USER\\") + kRunKey + L"\\" + kRunValueName);
  }
  RemovePageEngineValues(outcome.notRemoved);
  auto items = ReadUnistList(InstallLayout(installFolder).UninstallList());
  if (!items) {
    outcome.listUnreadable = true;
    items = StandardItems(context);
  }
  const UninstallPlan plan = PlanUninstall(context, *items);
  for (const __UNISTINFO& item : plan.refused) outcome.refused.push_back(item.name);

  const std::wstring uninstallerExe = InstallLayout(installFolder).Uninstaller();
  for (const Step& step : plan.steps) {
    if (step.kind == StepKind::kDeleteInstallFolder) {
      // Everything but this program now; the copy in %TEMP% removes the
      // rest, also this program when something else has to stay.
      const bool reachable = NoLinkBetween(step.anchor, step.target);
      const bool emptied = reachable && RemoveContentsExcept(step.target, ownExe);
      const bool handedOver = reachable && StartFinisher(arguments.silent);
      if (!emptied || !handedOver) outcome.notRemoved.push_back(step.target);
    } else if (!Execute(step, uninstallerExe)) {
      outcome.notRemoved.push_back(Describe(step));
    }
  }

  const int exitCode = ExitCodeOf(outcome);
  if (!arguments.silent) {
    if (exitCode == kRemovedAll) {
      Box(DoneText(), MB_OK | MB_ICONINFORMATION);
    } else {
      Box(ReportText(outcome), MB_OK | MB_ICONWARNING);
    }
  }
  return exitCode;
}

int RunFinisher(const UninstallerArguments& arguments) {
  wchar_t appDataText[MAX_PATH] = {};
  const std::wstring appData =
      SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appDataText))
          ? LongForm(appDataText)
          : std::wstring();
  const auto install = InstallFolderFor(appData);
  if (!install) return kNotAnInstall;
  // The folder is already empty of the list by now, so only the handle can
  // prove that this install's uninstaller asked for this.
  const bool fromOurUninstaller = IsRunningProgram(arguments.original, InstallLayout(*install).Uninstaller());
  ReportOriginalChecked(arguments.original);
  if (!fromOurUninstaller) return kNotAnInstall;
  WaitForOriginal(arguments.original);
  const std::wstring anchor = *CanonicalPath(appData);

  // The original's file may stay locked a moment after it has ended.
  const ULONGLONG end = GetTickCount64() + kFinishRetryMs;
  bool removed = false;
  while (!(removed = NoLinkBetween(anchor, *install) && RemoveTree(*install)) && GetTickCount64() < end) Sleep(100);
  RemoveEmptyFolder(FolderOf(*install));  // "velgame" goes only when nothing else is in it

  if (removed) return kRemovedAll;
  if (!arguments.silent) {
    UninstallOutcome outcome;
    outcome.notRemoved.push_back(*install);
    Box(ReportText(outcome), MB_OK | MB_ICONWARNING);
  }
  return kIncomplete;
}
