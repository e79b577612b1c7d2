/*
 * Tests LoadSettings, SaveSettings and the ini helpers against a fresh static.ini in a per-test
 * temporary folder. The fixture writes raw values with WritePrivateProfileStringW under section
 * "qe" and reads them back through IniValue, so each expectation concerns what is actually in the
 * file, independently of the store's own reader. LoadSettings is not read-only: on a first start
 * it splits the downloaded file name and rewrites start, filename and uid, so the tests that chain
 * loads depend on what the earlier load stored. An empty path is checked to read fixed "no file"
 * defaults and to write nothing anywhere.
 */
#include "Settings.h"

#include <gtest/gtest.h>

#include "ClientRun.h"
#include "TempFolder.h"

namespace {
class SettingsStore : public ::testing::Test {
 protected:
  // A null value deletes the key, which is how HotKeyValues produces its "absent" case.
  void Write(const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(L"qe", key, value, ini.c_str());
  }
  std::wstring Read(const wchar_t* key) { return IniValue(ini, L"qe", key); }

  TempFolder folder;
  // Initialised after folder, whose declaration comes first.
  std::wstring ini = folder / L"static.ini";
};
}  // namespace

// With start=0, "12345_678.exe" is split at the underscore: "12345" becomes uid and "678", without
// ".exe", becomes suid. Then start=1, filename=suid and uid are stored.
TEST_F(SettingsStore, FirstStartSplitsTheDownloadedNameAndRemembersIt) {
  Write(L"start", L"0");
  Write(L"filename", L"12345_678.exe");
  const ClientSettings s = LoadSettings(ini);
  EXPECT_EQ(s.uid, L"12345");
  EXPECT_EQ(s.suid, L"678");
  EXPECT_EQ(Read(L"start"), L"1");
  EXPECT_EQ(Read(L"filename"), L"678");
  EXPECT_EQ(Read(L"uid"), L"12345");

  // The next start takes the stored values as they are.
  Write(L"filename", L"9_9.exe");
  // start is now 1, so filename is taken raw as suid, underscore and extension included, and uid
  // comes from the stored key.
  const ClientSettings again = LoadSettings(ini);
  EXPECT_EQ(again.uid, L"12345");
  EXPECT_EQ(again.suid, L"9_9.exe");
}

// No start key at all also counts as a first start. Without an underscore the whole name minus
// ".exe" is the uid, and suid and filename are emptied.
TEST_F(SettingsStore, FirstStartWithoutUnderscoreGivesWholeNameAsUid) {
  Write(L"filename", L"client.exe");
  const ClientSettings s = LoadSettings(ini);
  EXPECT_EQ(s.uid, L"client");
  EXPECT_EQ(s.suid, L"");
  EXPECT_EQ(Read(L"filename"), L"");
  EXPECT_EQ(Read(L"start"), L"1");
}

TEST_F(SettingsStore, StartedWithEmptyUidKeepsItEmpty) {
  Write(L"start", L"1");
  Write(L"uid", L"");
  Write(L"filename", L"678");
  // An empty stored uid is kept and not derived again from filename.
  const ClientSettings s = LoadSettings(ini);
  EXPECT_EQ(s.uid, L"");
  EXPECT_EQ(s.suid, L"678");
}

TEST_F(SettingsStore, HotKeyValues) {
  struct Case {
    const wchar_t* stored;  // null: key absent
    DWORD hotKey;
  };
  // The absent default is 121, the virtual-key code of F10 (0x79). Both an empty value and "-1"
  // mean kNoHotKey. A non-number such as "x" reads as 0. 262265 is 0x00040079: 4 in the high word
  // and 0x79 in the low word.
  const Case cases[] = {
      {nullptr, 121},           // absent: F10
      {L"", kNoHotKey},         // present but empty: no boss key
      {L"0", 0},                // zero is a key
      {L"-1", kNoHotKey},
      {L"262265", 0x00040079},  // Alt+F10
      {L"x", 0},
  };
  for (const Case& c : cases) {
    WritePrivateProfileStringW(L"qe", L"hotkey", c.stored, ini.c_str());
    EXPECT_EQ(LoadSettings(ini).hotKey, c.hotKey) << (c.stored ? c.stored : L"(absent)");
  }
}

// Without any file the defaults are F10, closeType 0 and autoStart 0. A non-numeric AutoStart
// reads as 0 as well.
TEST_F(SettingsStore, DefaultsAndOddValues) {
  ClientSettings s = LoadSettings(ini);
  EXPECT_EQ(s.hotName, L"F10");
  EXPECT_EQ(s.closeType, 0);
  EXPECT_EQ(s.autoStart, 0);

  Write(L"CloseType", L"2");
  Write(L"AutoStart", L"banana");
  Write(L"hotName", L"Ctrl+Q");
  s = LoadSettings(ini);
  EXPECT_EQ(s.closeType, 2);
  EXPECT_EQ(s.autoStart, 0);
  EXPECT_EQ(s.hotName, L"Ctrl+Q");
}

TEST_F(SettingsStore, SaveWritesPolicyAndBossKey) {
  ClientSettings s;
  s.closeType = 1;
  s.autoStart = 1;
  s.hotKey = kNoHotKey;
  s.hotName = L"无";
  SaveSettings(ini, s);
  EXPECT_EQ(Read(L"CloseType"), L"1");
  EXPECT_EQ(Read(L"AutoStart"), L"1");
  EXPECT_EQ(Read(L"hotkey"), L"-1");
  EXPECT_EQ(Read(L"hotName"), L"无");
  // The file must begin with the UTF-16LE byte-order mark so that the Chinese hotName survives, as
  // the read-back above shows.
  EXPECT_EQ(ReadFileBytes(ini).substr(0, 2), "\xFF\xFE");  // a new file is UTF-16, whatever the code page
  // kNoHotKey is stored as "-1" and read back as kNoHotKey.
  EXPECT_EQ(LoadSettings(ini).hotKey, kNoHotKey);  // survives the round trip

  s.hotKey = 0x00040079;
  SaveSettings(ini, s);
  EXPECT_EQ(Read(L"hotkey"), L"262265");
}

TEST_F(SettingsStore, EmptyPathReadsDefaultsAndWritesNowhere) {
  // An empty name would reach the profile functions as a relative or a
  // default file: the current folder or the Windows folder's win.ini.
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring winIni = std::wstring(windows) + L"\\win.ini";
  const std::string winIniBefore = ReadFileBytes(winIni);
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  // With the current folder set to the temporary folder, any file that an empty name created as a
  // relative path would appear there and be found by the listing below.
  ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));

  const ClientSettings s = LoadSettings(L"");
  ClientSettings changed = s;
  changed.closeType = 2;
  changed.hotName = L"F9";
  SaveSettings(L"", changed);
  WriteIniInt(L"", L"nYear", 2026);
  WriteFirstRunDate(L"", SYSTEMTIME{2026, 12, 0, 3});
  WriteRegisteredFlag(L"");
  const bool missing = IsFirstRunDateMissing(L"");
  // Restored before the assertions, so an ASSERT failure cannot leave the process in the temporary
  // folder.
  SetCurrentDirectoryW(current);

  // Not the defaults a file would give: those of "no settings file".
  EXPECT_EQ(s.closeType, -1);
  EXPECT_EQ(s.autoStart, -1);
  EXPECT_EQ(s.hotName, L"");
  EXPECT_EQ(s.hotKey, kNoHotKey);
  EXPECT_FALSE(missing);
  EXPECT_EQ(ReadIniString(L"", L"hotName", L"fallback"), L"");
  EXPECT_EQ(ReadIniInt(L"", L"CloseType", 7), 7);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::wstring written;
  do {
    if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L"..")) written += found.cFileName;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_EQ(written, L"");
  EXPECT_EQ(ReadFileBytes(winIni), winIniBefore);
  // "<absent>" is what IniValue returns for a missing key, so no CloseType reached win.ini either.
  EXPECT_EQ(IniValue(winIni, L"qe", L"CloseType"), L"<absent>");
}

TEST_F(SettingsStore, FirstRunDateIsWrittenOnce) {
  EXPECT_TRUE(IsFirstRunDateMissing(ini));
  SYSTEMTIME day{};
  day.wYear = 2026;
  day.wMonth = 12;
  day.wDay = 3;
  WriteFirstRunDate(ini, day);
  EXPECT_EQ(Read(L"nYear"), L"2026");
  // The month key is spelled nMouth, and the tests depend on that exact name.
  EXPECT_EQ(Read(L"nMouth"), L"12");
  EXPECT_EQ(Read(L"nDay"), L"3");
  EXPECT_FALSE(IsFirstRunDateMissing(ini));
}

TEST_F(SettingsStore, RegisteredFlagGoesToDataFileAsPlainText) {
  // This takes a folder, not an ini path. The flag goes to data.dat in that folder, under section
  // account.
  WriteRegisteredFlag(folder.Path());
  EXPECT_EQ(IniValue(folder / L"data.dat", L"account", L"reg"), L"1");
  // One byte a character and no byte-order mark: what any reader of the file expects.
  EXPECT_EQ(ReadFileBytes(folder / L"data.dat"), "[account]\r\nreg=1\r\n");
}
