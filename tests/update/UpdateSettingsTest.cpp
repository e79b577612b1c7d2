#include "UpdateSettings.h"

#include <gtest/gtest.h>

#include "Settings.h"
#include "TempFolder.h"

TEST(UpdateSettings, OnlyZeroTurnsUpdatesOff) {
  struct Case {
    const wchar_t* value;  // null: key absent
    bool enabled;
  };
  const Case cases[] = {{nullptr, true}, {L"0", false}, {L"1", true}, {L"", true}, {L"no", true}, {L"00", true}};
  for (const Case& c : cases) {
    TempFolder folder;
    const std::wstring ini = folder / L"static.ini";
    WriteIniString(ini, L"other", L"x");
    if (c.value) WriteIniString(ini, L"AutoUpdate", c.value);
    EXPECT_EQ(AutoUpdateEnabled(ini), c.enabled) << (c.value ? c.value : L"(absent)");
  }
}

TEST(UpdateSettings, RemembersTheFailedVersion) {
  TempFolder folder;
  const std::wstring ini = folder / L"static.ini";
  EXPECT_FALSE(FailedUpdateVersion(ini));
  RememberFailedUpdate(ini, ClientVersion{{1, 1, 6, 65535}});
  EXPECT_EQ(ReadIniString(ini, L"UpdateFailed", L""), L"1.1.6.65535");
  EXPECT_EQ(FailedUpdateVersion(ini), (ClientVersion{{1, 1, 6, 65535}}));
  WriteIniString(ini, L"UpdateFailed", L"1.1.\x0661.0");  // not ASCII digits
  EXPECT_FALSE(FailedUpdateVersion(ini));
}
