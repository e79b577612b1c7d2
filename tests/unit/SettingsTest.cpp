#include "Settings.h"

#include <gtest/gtest.h>

#include "ClientRun.h"
#include "TempFolder.h"

namespace {
class SettingsStore : public ::testing::Test {
 protected:
  void Write(const wchar_t* key, const wchar_t* value) {
    WritePrivateProfileStringW(L"qe", key, value, ini.c_str());
  }
  std::wstring Read(const wchar_t* key) { return IniValue(ini, L"qe", key); }

  TempFolder folder;
  std::wstring ini = folder / L"static.ini";
};
}  // namespace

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
  const ClientSettings again = LoadSettings(ini);
  EXPECT_EQ(again.uid, L"12345");
  EXPECT_EQ(again.suid, L"9_9.exe");
}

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
  const ClientSettings s = LoadSettings(ini);
  EXPECT_EQ(s.uid, L"");
  EXPECT_EQ(s.suid, L"678");
}

TEST_F(SettingsStore, HotKeyValues) {
  struct Case {
    const wchar_t* stored;  // null: key absent
    DWORD hotKey;
  };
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
  EXPECT_EQ(ReadFileBytes(ini).substr(0, 2), "\xFF\xFE");  // a new file is UTF-16, whatever the code page
  EXPECT_EQ(LoadSettings(ini).hotKey, kNoHotKey);  // survives the round trip

  s.hotKey = 0x00040079;
  SaveSettings(ini, s);
  EXPECT_EQ(Read(L"hotkey"), L"262265");
}

// No settings file (the path could not be made): every value reads as
// "never chosen", not as the system's default of 0 for a missing file, and
// the first-run date counts as written, so that nothing tries to write it.
TEST_F(SettingsStore, EmptyPathReadsNeverChosenValues) {
  const ClientSettings s = LoadSettings(L"");
  EXPECT_EQ(s.closeType, -1);
  EXPECT_EQ(s.autoStart, -1);
  EXPECT_EQ(s.hotName, L"");
  EXPECT_EQ(s.hotKey, kNoHotKey);  // the empty path reads as an empty "hotkey"
  EXPECT_FALSE(IsFirstRunDateMissing(L""));
}

TEST_F(SettingsStore, FirstRunDateIsWrittenOnce) {
  EXPECT_TRUE(IsFirstRunDateMissing(ini));
  SYSTEMTIME day{};
  day.wYear = 2026;
  day.wMonth = 12;
  day.wDay = 3;
  WriteFirstRunDate(ini, day);
  EXPECT_EQ(Read(L"nYear"), L"2026");
  EXPECT_EQ(Read(L"nMouth"), L"12");
  EXPECT_EQ(Read(L"nDay"), L"3");
  EXPECT_FALSE(IsFirstRunDateMissing(ini));
}

TEST_F(SettingsStore, RegisteredFlagGoesToDataFile) {
  WriteRegisteredFlag(folder.Path());
  EXPECT_EQ(IniValue(folder / L"data.dat", L"account", L"reg"), L"1");
}
