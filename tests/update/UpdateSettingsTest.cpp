/*
 * Checks the settings behind automatic updates in an install's ini file: the AutoUpdate switch,
 * the remembered failed version, and ReadUpdatePolicy, which gathers both together with whether
 * the copy is the installed one. Each case writes into a fresh TempFolder, so no settings carry
 * over between cases.
 */
#include "UpdateSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "Settings.h"
#include "TempFolder.h"
#include "UpdatePolicy.h"

TEST(UpdateSettings, OnlyZeroTurnsUpdatesOff) {
  struct Case {
    const wchar_t* value;  // null: key absent
    bool enabled;
  };
  // Only the exact text "0" turns updates off; empty, "00" and any other value leave them on.
  const Case cases[] = {{nullptr, true}, {L"0", false}, {L"1", true}, {L"", true}, {L"no", true}, {L"00", true}};
  for (const Case& c : cases) {
    TempFolder folder;
    const std::wstring ini = folder / L"static.ini";
    // Writing another key first makes the file exist, so the absent case tests a missing key
    // rather than a missing file.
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
  // U+0661 is a digit but not an ASCII one, and with it the stored text reads as no failed
  // version.
  WriteIniString(ini, L"UpdateFailed", L"1.1.\x0661.0");  // not ASCII digits
  EXPECT_FALSE(FailedUpdateVersion(ini));
}

// The policy as a start or a check reads it from the install's own settings file.
TEST(UpdatePolicy, ReadsTheInstallsOwnSettings) {
  struct Case {
    const char* what;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> keys;
    bool installedCopy, autoUpdate;
    std::optional<ClientVersion> failed;
  };
  // installedCopy is true only when inner is "1". With no settings file at all, autoUpdate still
  // reads as on and no version counts as failed.
  const Case cases[] = {
      {"no settings file: a copy elsewhere", {}, false, true, std::nullopt},
      {"the installed copy", {{L"inner", L"1"}}, true, true, std::nullopt},
      {"updates turned off", {{L"inner", L"1"}, {L"AutoUpdate", L"0"}}, true, false, std::nullopt},
      {"a version failed", {{L"inner", L"1"}, {L"UpdateFailed", L"1.1.6.0"}}, true, true, ClientVersion{{1, 1, 6, 0}}},
      {"settings of a copy that is not installed", {{L"inner", L"0"}, {L"AutoUpdate", L"1"}}, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const InstallLayout install(folder.Path());
    for (const auto& [key, value] : c.keys) WriteIniString(install.Settings(), key, value);
    const UpdatePolicy policy = ReadUpdatePolicy(install);
    EXPECT_EQ(policy.installedCopy, c.installedCopy) << c.what;
    EXPECT_EQ(policy.autoUpdate, c.autoUpdate) << c.what;
    EXPECT_EQ(policy.failedVersion, c.failed) << c.what;
  }
}
