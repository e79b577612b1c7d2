#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Every file and folder of an install, named once. The installer, the
// uninstaller and its list, the log, the crash guard and the crash reports,
// the install guard and the updater all take their names and paths from
// here. A value: the install folder in, paths out; nothing here touches a
// file. It sits in the bottom layer because the log and the crash guard
// write into the install from a process's first line and from a crashing
// thread, before anything above them could hand them a path.

// The folder with one trailing backslash ("C:\a" and "C:\a\" give "C:\a\";
// a trailing "/" counts as one); "" stays "".
std::wstring WithBackslash(const std::wstring& folder);
// `name` inside `folder`, with one backslash between them.
std::wstring JoinPath(const std::wstring& folder, std::wstring_view name);

class InstallLayout {
 public:
  // The names themselves, for what looks a file up by name alone (a process
  // list, a registry value named after the program, the uninstaller's plan).
  static constexpr wchar_t kExeName[] = L"qe.exe";              // the client
  static constexpr wchar_t kPreviousExeName[] = L"qe.old.exe";  // the version an update replaced
  static constexpr wchar_t kSettingsName[] = L"static.ini";
  static constexpr wchar_t kInstallLockName[] = L"qe.lock";     // held open by every running client
  static constexpr wchar_t kUninstallerName[] = L"unists.exe";
  static constexpr wchar_t kUninstallListFolderName[] = L"unist";
  static constexpr wchar_t kUninstallListName[] = L"Unist.xml";
  static constexpr wchar_t kPluginName[] = L"KFCser_vg.dll";    // unpacked beside the client
  static constexpr wchar_t kPluginPackageName[] = L"main.zip";  // the plugin's package, only while it is unpacked
  static constexpr wchar_t kLogFolderName[] = L"logs";
  static constexpr wchar_t kUpdateFolderName[] = L"update";     // the updater's staged files and records

  // In the log folder: the log, the one before it, the crash dumps and the
  // note of the last crash for the next start.
  static constexpr wchar_t kLogName[] = L"qe.log";
  static constexpr wchar_t kOlderLogName[] = L"qe.1.log";
  static constexpr wchar_t kCrashNoteName[] = L"last-crash.txt";
  static constexpr wchar_t kCrashDumpPattern[] = L"crash-*.dmp";
  // A dump's name for a local time and a process:
  // "crash-20261213-040506-789-4321.dmp" (milliseconds too, so crashes in one
  // second keep apart; the process, so two clients of an install crashing at
  // once do too). The names sort by time and match kCrashDumpPattern.
  static std::wstring CrashDumpName(const SYSTEMTIME& localTime, DWORD processId);

  // In the update folder: the staged update (manifest, signature, binary),
  // downloads under way beside them with kPartSuffix, the apply record, the
  // binary of a version that failed to start, and an older qe.old.exe kept
  // aside while an apply is under way.
  static constexpr wchar_t kStagedManifestName[] = L"manifest";
  static constexpr wchar_t kStagedSignatureName[] = L"manifest.sig";
  static constexpr wchar_t kStagedExeName[] = L"qe.exe";
  static constexpr wchar_t kPartSuffix[] = L".part";
  static constexpr wchar_t kApplyRecordName[] = L"applied";
  static constexpr wchar_t kFailedExeName[] = L"failed.exe";
  static constexpr wchar_t kOlderExeName[] = L"older.exe";
  // Made and removed at once before a download, to learn whether the
  // folder takes files at all.
  static constexpr wchar_t kFolderProbeName[] = L"probe.part";

  // The per-user data folder (under the roaming application data, not in
  // the install) and the registered flag's file in it.
  static constexpr wchar_t kDataFolderName[] = L"Zanduwd";
  static constexpr wchar_t kDataFileName[] = L"data.dat";

  // `folder` is the install folder, with or without a trailing backslash.
  explicit InstallLayout(const std::wstring& folder);

  // The install folder, with trailing backslash.
  const std::wstring& Folder() const { return m_folder; }
  std::wstring Exe() const { return m_folder + kExeName; }
  std::wstring PreviousExe() const { return m_folder + kPreviousExeName; }
  std::wstring Settings() const { return m_folder + kSettingsName; }
  std::wstring InstallLock() const { return m_folder + kInstallLockName; }
  std::wstring Uninstaller() const { return m_folder + kUninstallerName; }
  std::wstring UninstallListFolder() const { return m_folder + kUninstallListFolderName; }
  std::wstring UninstallList() const { return UninstallListFolder() + L'\\' + kUninstallListName; }
  std::wstring Plugin() const { return m_folder + kPluginName; }
  std::wstring PluginPackage() const { return m_folder + kPluginPackageName; }
  // With trailing backslash, as the log keeps it.
  std::wstring LogFolder() const { return m_folder + kLogFolderName + L'\\'; }
  // Without trailing backslash.
  std::wstring UpdateFolder() const { return m_folder + kUpdateFolderName; }
  std::wstring StagedManifest() const { return InUpdateFolder(kStagedManifestName); }
  std::wstring StagedSignature() const { return InUpdateFolder(kStagedSignatureName); }
  std::wstring StagedExe() const { return InUpdateFolder(kStagedExeName); }
  std::wstring ApplyRecord() const { return InUpdateFolder(kApplyRecordName); }
  std::wstring FailedExe() const { return InUpdateFolder(kFailedExeName); }
  std::wstring OlderExe() const { return InUpdateFolder(kOlderExeName); }
  std::wstring FolderProbe() const { return InUpdateFolder(kFolderProbeName); }

  // A download's name until it is checked: the file's path + kPartSuffix.
  static std::wstring PartOf(const std::wstring& path) { return path + kPartSuffix; }

 private:
  std::wstring InUpdateFolder(const wchar_t* name) const { return UpdateFolder() + L'\\' + name; }

  std::wstring m_folder;
};
