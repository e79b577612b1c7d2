// The page engine's set-up: the document mode chosen from the machine's
// engine, the values written for a program, and the protections turned on
// for the process, read back from the registry and from the engine.
#include <gtest/gtest.h>

#include <windows.h>
#include <urlmon.h>

#include <optional>
#include <string>

#include "EngineVersion.h"
#include "PageEngineSetup.h"
#include "PageZoom.h"

namespace {
constexpr wchar_t kProgram[] = L"qe_engine_test.exe";
constexpr wchar_t kEmulation[] = L"FEATURE_BROWSER_EMULATION";
constexpr wchar_t kGpu[] = L"FEATURE_GPU_RENDERING";

class PageEngine : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    DeleteFeatureControlValue(kEmulation, kProgram);
    DeleteFeatureControlValue(kGpu, kProgram);
  }
};
}  // namespace

TEST(PageEngineVersion, SvcVersionFirstThenVersion) {
  const struct {
    const wchar_t* svcVersion;
    const wchar_t* version;
    std::optional<int> major;
  } cases[] = {
      {L"11.0.9600.19036", L"9.11.9600.19036", 11},  // engine 11 writes 9.11 under Version
      {L"10.0.9200.16384", L"9.10.9200.16384", 10},
      {L"", L"9.0.8112.16421", 9},
      {L"", L"8.0.7601.17514", 8},
      {L"", L"7.0.6000.16386", 7},
      {L"", L"", std::nullopt},
      {L"beta", L"8.0", 8},   // a svcVersion that names no number is not believed
      {L"0.1", L"9.0", 9},
      {L"", L"x9.0", std::nullopt},
      {L"99999999999", L"8.0", 8},  // nor an absurd one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EngineMajorVersion(c.svcVersion, c.version), c.major) << c.svcVersion << " / " << c.version;
  }
}

TEST(PageEngineVersion, DocumentModeNeverAboveTheEngine) {
  const struct {
    std::optional<int> engine;
    DWORD fixed;
    std::optional<DWORD> mode;
  } cases[] = {
      {11, 0, 11001}, {10, 0, 10001}, {9, 0, 9999}, {8, 0, 8888},
      {7, 0, std::nullopt}, {std::nullopt, 0, std::nullopt}, {12, 0, 11001},
      // A fixed mode for a portal that needs an older one, where the engine has it ...
      {11, 8888, 8888}, {11, 9000, 9000}, {10, 10000, 10000},
      // ... never one above the engine: its newest instead.
      {8, 10001, 8888}, {9, 11001, 9999}, {std::nullopt, 8888, std::nullopt}, {7, 7000, std::nullopt},
      // A number the engine does not know is not written.
      {11, 1234, 11001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EmulationValueFor(c.engine, c.fixed), c.mode)
        << "engine " << (c.engine ? *c.engine : -1) << ", fixed " << c.fixed;
  }
}

TEST(PageZoomPercent, FollowsTheAreasDpi) {
  const int cases[][2] = {{96, 100}, {120, 125}, {126, 131}, {138, 144}, {143, 149}, {144, 150}, {192, 200},
                          {0, 100},  {-5, 100},  {5, 10},    {2000, 1000}};
  for (const auto& c : cases) EXPECT_EQ(OpticalZoomPercent(c[0]), c[1]) << c[0];
}

// Engine 10 writes 10.0 under svcVersion and 9.10 under Version; engine 8
// has no svcVersion. The value follows the engine at each set-up.
TEST_F(PageEngine, WritesTheModeOfTheMachinesEngineAndGpuRendering) {
  const struct {
    std::optional<std::wstring> svcVersion, version;
    std::optional<DWORD> mode;
  } engines[] = {
      {L"11.0.9600.19036", L"9.11.9600.19036", 11001},
      {L"10.0.9200.16384", L"9.10.9200.16384", 10001},
      {std::nullopt, L"8.0.7601.17514", 8888},
      {L"11.0.9600.19036", L"9.11.9600.19036", 11001},
      // Engine 7: nothing written, and a value left from a newer engine goes.
      {std::nullopt, L"7.0.6000.16386", std::nullopt},
  };
  for (const auto& engine : engines) {
    SCOPED_TRACE(engine.version.value_or(L"-").c_str());
    EngineVersionOverride machine(engine.svcVersion, engine.version);
    ASSERT_TRUE(machine.Applied());
    const PageEngineSetup setup = SetUpPageEngineFor(kProgram, 0);
    EXPECT_EQ(setup.emulation, engine.mode);
    EXPECT_EQ(FeatureControlValue(kEmulation, kProgram), engine.mode);
    EXPECT_EQ(FeatureControlValue(kGpu, kProgram), std::optional<DWORD>(1));
  }
}

// A value the player or another program left (an older mode, a text) is
// put right at the next set-up; one that is right stays as it is.
TEST_F(PageEngine, AWrongValueIsRewritten) {
  EngineVersionOverride machine(L"11.0.9600.19036", L"9.11.9600.19036");
  ASSERT_TRUE(machine.Applied());
  ASSERT_TRUE(SetFeatureControlValue(kEmulation, kProgram, 7000));
  ASSERT_TRUE(SetFeatureControlValue(kGpu, kProgram, 0));
  const PageEngineSetup first = SetUpPageEngineFor(kProgram, 0);
  EXPECT_TRUE(first.emulationStored);
  EXPECT_EQ(FeatureControlValue(kEmulation, kProgram), std::optional<DWORD>(11001));
  EXPECT_EQ(FeatureControlValue(kGpu, kProgram), std::optional<DWORD>(1));

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                          L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION", 0,
                          KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  const wchar_t text[] = L"11001";
  RegSetValueExW(key, kProgram, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
  RegCloseKey(key);
  ASSERT_EQ(FeatureControlValue(kEmulation, kProgram), std::nullopt);  // a text is no mode to the engine
  SetUpPageEngineFor(kProgram, 0);
  EXPECT_EQ(FeatureControlValue(kEmulation, kProgram), std::optional<DWORD>(11001));
}

TEST_F(PageEngine, AFixedModeIsWrittenWhereTheEngineHasIt) {
  EngineVersionOverride machine(L"11.0.9600.19036", L"9.11.9600.19036");
  ASSERT_TRUE(machine.Applied());
  SetUpPageEngineFor(kProgram, 8888);
  EXPECT_EQ(FeatureControlValue(kEmulation, kProgram), std::optional<DWORD>(8888));
}

// Read back from the engine for this process. The ones left out on purpose
// stay as the engine has them for a host (off).
TEST_F(PageEngine, TurnsOnTheProtectionsForTheProcess) {
  const PageEngineSetup setup = SetUpPageEngineFor(kProgram, 0);
  const INTERNETFEATURELIST on[] = {
      FEATURE_DISABLE_NAVIGATION_SOUNDS, FEATURE_MIME_HANDLING,   FEATURE_MIME_SNIFFING,
      FEATURE_WINDOW_RESTRICTIONS,       FEATURE_RESTRICT_ACTIVEXINSTALL, FEATURE_RESTRICT_FILEDOWNLOAD,
      FEATURE_HTTP_USERNAME_PASSWORD_DISABLE, FEATURE_SAFE_BINDTOOBJECT, FEATURE_ZONE_ELEVATION,
      FEATURE_OBJECT_CACHING, FEATURE_DISABLE_MK_PROTOCOL, FEATURE_DISABLE_TELNET_PROTOCOL,
      FEATURE_VALIDATE_NAVIGATE_URL, FEATURE_ADDON_MANAGEMENT,
  };
  EXPECT_EQ(setup.processFeaturesOn, static_cast<int>(std::size(on)));
  for (INTERNETFEATURELIST feature : on) {
    EXPECT_EQ(CoInternetIsFeatureEnabled(feature, GET_FEATURE_FROM_PROCESS), S_OK) << "feature " << feature;
  }
  const INTERNETFEATURELIST off[] = {FEATURE_WEBOC_POPUPMANAGEMENT, FEATURE_SECURITYBAND, FEATURE_BLOCK_INPUT_PROMPTS,
                                     FEATURE_TABBED_BROWSING};
  for (INTERNETFEATURELIST feature : off) {
    EXPECT_EQ(CoInternetIsFeatureEnabled(feature, GET_FEATURE_FROM_PROCESS), S_FALSE) << "feature " << feature;
  }
}
