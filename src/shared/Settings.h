#pragma once

#include <windows.h>

#include <string>

#include "NamedMutexHold.h"

// The client's settings: section "qe" of "static.ini" beside the executable.
// Every function takes the INI path; an empty path reads defaults and
// writes nothing.

inline constexpr wchar_t kSettingsSection[] = L"qe";
inline constexpr DWORD kNoHotKey = 0xFFFFFFFF;

// Every client of an install reads and writes the same files. Each
// read-modify-write of one (every write through the private-profile
// functions is one) runs under this lock, one per folder of the file, and
// reads the file afresh.
class SettingsLock {
 public:
  explicit SettingsLock(const std::wstring& iniPath);
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

 private:
  NamedMutexHold m_hold;
};

// Reads a key of section "qe" (at most 259 characters); "" when the path is empty.
std::wstring ReadIniString(const std::wstring& iniPath, const wchar_t* key, const wchar_t* defaultValue);
int ReadIniInt(const std::wstring& iniPath, const wchar_t* key, int defaultValue);
void WriteIniString(const std::wstring& iniPath, const wchar_t* key, const std::wstring& value);
// Writes the value formatted "%d".
void WriteIniInt(const std::wstring& iniPath, const wchar_t* key, int value);

// What the main window keeps in memory.
struct ClientSettings {
  DWORD hotKey = kNoHotKey;  // modifier flags in the high word, virtual key in the low word
  std::wstring hotName;
  int closeType = 0;  // 0 never chosen, 1 minimise to tray, 2 exit
  int autoStart = 0;
  std::wstring uid;
  std::wstring suid;
};

// Reads the settings. On the first start of the installed copy ("start" not
// 1) it splits the stored download file name into uid and suid and writes
// "start" = 1, "filename" = suid and "uid" back.
ClientSettings LoadSettings(const std::wstring& iniPath);

// Writes "CloseType", "AutoStart", "hotkey" ("%ld", so no key is "-1") and
// "hotName".
void SaveSettings(const std::wstring& iniPath, const ClientSettings& settings);

// Writes only those of the four whose value in `now` differs from `saved`
// (what this client last read or wrote), or that the file lacks, then takes
// them into `saved`: a value another client saved meanwhile stays unless
// this one changed it.
void SaveChangedSettings(const std::wstring& iniPath, const ClientSettings& now, ClientSettings& saved);

// True while no first-run date has been written ("nYear" reads 0).
bool IsFirstRunDateMissing(const std::wstring& iniPath);
void WriteFirstRunDate(const std::wstring& iniPath, const SYSTEMTIME& localTime);

// Records in "data.dat" of the data folder (with trailing backslash) that
// the player registered an account: section "account", "reg" = "1".
void WriteRegisteredFlag(const std::wstring& dataFolder);
