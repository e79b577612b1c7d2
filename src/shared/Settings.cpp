#include "Settings.h"

#include <cwchar>
#include <cstdlib>

#include "FileNames.h"
#include "InstallLayout.h"
#include "InstanceGuard.h"
#include "Log.h"
#include "UniqueHandle.h"

namespace {
constexpr DWORD kSettingsLockWaitMs = 5000;

// The private-profile functions may answer from a copy of the file kept in
// the process (Wine keeps one, checked against the file's time, which can
// be the same for two writes close together): dropped before every read and
// every write, so each sees what the other clients wrote.
void DropCachedProfile(const std::wstring& path) { WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str()); }
}  // namespace

SettingsLock::SettingsLock(const std::wstring& iniPath)
    : m_hold(iniPath.empty() ? std::wstring() : L"Local\\qe-settings-" + InstallTag(FolderOf(iniPath))) {
  if (m_hold.Wait(kSettingsLockWaitMs) == NamedMutexHold::Outcome::kTimedOut) {
    LogWarn(L"settings: the install's settings lock stayed taken; written without it");
  }
}

SettingsLock::~SettingsLock() = default;

std::wstring ReadIniString(const std::wstring& iniPath, const wchar_t* key, const wchar_t* defaultValue) {
  if (iniPath.empty()) return {};
  SettingsLock lock(iniPath);
  DropCachedProfile(iniPath);
  wchar_t buffer[260] = {};
  GetPrivateProfileStringW(kSettingsSection, key, defaultValue, buffer, 260, iniPath.c_str());
  return buffer;
}

int ReadIniInt(const std::wstring& iniPath, const wchar_t* key, int defaultValue) {
  if (iniPath.empty()) return defaultValue;
  SettingsLock lock(iniPath);
  DropCachedProfile(iniPath);
  return static_cast<int>(GetPrivateProfileIntW(kSettingsSection, key, defaultValue, iniPath.c_str()));
}

namespace {
// A new INI file starts with a UTF-16 byte-order mark: the private-profile
// functions then keep Chinese text (a boss-key name, a uid) intact whatever
// the system's code page. An existing file keeps its encoding.
void CreateUnicodeIniIfMissing(const std::wstring& iniPath) {
  const UniqueHandle file(
      CreateFileW(iniPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const BYTE bom[] = {0xFF, 0xFE};
  DWORD written = 0;
  WriteFile(file.Get(), bom, sizeof(bom), &written, nullptr);
}
}  // namespace

void WriteIniString(const std::wstring& iniPath, const wchar_t* key, const std::wstring& value) {
  if (iniPath.empty()) return;
  // Each write rewrites the whole file from what it read: one writer of
  // the install at a time, or a value another client wrote meanwhile is lost.
  SettingsLock lock(iniPath);
  DropCachedProfile(iniPath);
  CreateUnicodeIniIfMissing(iniPath);
  WritePrivateProfileStringW(kSettingsSection, key, value.c_str(), iniPath.c_str());
  DropCachedProfile(iniPath);
}

void WriteIniInt(const std::wstring& iniPath, const wchar_t* key, int value) {
  wchar_t text[16];
  swprintf(text, 16, L"%d", value);
  WriteIniString(iniPath, key, text);
}

ClientSettings LoadSettings(const std::wstring& iniPath) {
  ClientSettings s;
  if (!iniPath.empty() && GetFileAttributesW(iniPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    LogWarn(L"settings could not be read (error " + std::to_wstring(GetLastError()) + L"), defaults used: " + iniPath);
  }
  const std::wstring hotKeyText = ReadIniString(iniPath, L"hotkey", L"121");
  s.hotName = ReadIniString(iniPath, L"hotName", L"F10");
  s.closeType = iniPath.empty() ? -1 : ReadIniInt(iniPath, L"CloseType", 0);
  s.autoStart = iniPath.empty() ? -1 : ReadIniInt(iniPath, L"AutoStart", 0);
  // Present but empty means no boss key; "0" is a key (virtual key 0).
  s.hotKey = hotKeyText.empty() ? kNoHotKey : static_cast<DWORD>(wcstol(hotKeyText.c_str(), nullptr, 10));

  // The first start's split is read, decided and written as one step: a
  // client starting beside it must not split the name a second time.
  SettingsLock lock(iniPath);
  if (!iniPath.empty() && ReadIniInt(iniPath, L"start", -1) == 1) {
    s.uid = ReadIniString(iniPath, L"uid", L"");
    s.suid = ReadIniString(iniPath, L"filename", L"");
    return s;
  }
  // First start of the installed copy: "filename" still holds the name the
  // player downloaded; from now on it holds the suid.
  const std::wstring fileName = ReadIniString(iniPath, L"filename", L"");
  if (!fileName.empty()) {
    const DownloadIds ids = SplitFileName(fileName);
    s.uid = ids.uid;
    s.suid = ids.suid;
  }
  WriteIniInt(iniPath, L"start", 1);
  WriteIniString(iniPath, L"filename", s.suid);
  WriteIniString(iniPath, L"uid", s.uid);
  return s;
}

namespace {
void WriteHotKey(const std::wstring& iniPath, DWORD key) {
  wchar_t hotKey[16];
  swprintf(hotKey, 16, L"%ld", static_cast<long>(key));
  WriteIniString(iniPath, L"hotkey", hotKey);
}
}  // namespace

void SaveSettings(const std::wstring& iniPath, const ClientSettings& settings) {
  WriteIniInt(iniPath, L"CloseType", settings.closeType);
  WriteIniInt(iniPath, L"AutoStart", settings.autoStart);
  WriteHotKey(iniPath, settings.hotKey);
  WriteIniString(iniPath, L"hotName", settings.hotName);
}

void SaveChangedSettings(const std::wstring& iniPath, const ClientSettings& now, ClientSettings& saved) {
  // A key nobody has saved yet is written too: no other client's value is lost by it.
  auto due = [&](bool changed, const wchar_t* key) {
    return changed || ReadIniString(iniPath, key, L"\x01") == L"\x01";
  };
  if (due(now.closeType != saved.closeType, L"CloseType")) WriteIniInt(iniPath, L"CloseType", now.closeType);
  if (due(now.autoStart != saved.autoStart, L"AutoStart")) WriteIniInt(iniPath, L"AutoStart", now.autoStart);
  if (due(now.hotKey != saved.hotKey, L"hotkey")) WriteHotKey(iniPath, now.hotKey);
  if (due(now.hotName != saved.hotName, L"hotName")) WriteIniString(iniPath, L"hotName", now.hotName);
  saved.closeType = now.closeType;
  saved.autoStart = now.autoStart;
  saved.hotKey = now.hotKey;
  saved.hotName = now.hotName;
}

bool IsFirstRunDateMissing(const std::wstring& iniPath) {
  return !iniPath.empty() && ReadIniInt(iniPath, L"nYear", 0) == 0;
}

void WriteFirstRunDate(const std::wstring& iniPath, const SYSTEMTIME& localTime) {
  WriteIniInt(iniPath, L"nYear", localTime.wYear);
  WriteIniInt(iniPath, L"nMouth", localTime.wMonth);
  WriteIniInt(iniPath, L"nDay", localTime.wDay);
}

void WriteRegisteredFlag(const std::wstring& dataFolder) {
  if (dataFolder.empty()) return;
  const std::wstring path = JoinPath(dataFolder, InstallLayout::kDataFileName);
  SettingsLock lock(path);
  DropCachedProfile(path);
  // Plain text, as other programs of the portal read it: the system writes
  // a file it makes itself in the ANSI code page, with no byte-order mark.
  WritePrivateProfileStringW(L"account", L"reg", L"1", path.c_str());
  DropCachedProfile(path);
}
