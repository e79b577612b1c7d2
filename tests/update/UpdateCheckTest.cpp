#include "UpdateCheck.h"

#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Portal.h"
#include "Settings.h"
#include "StagedUpdate.h"
#include "TempFolder.h"
#include "Text.h"
#include "UpdateChannelState.h"
#include "UpdateSignature.h"
#include "UtcTime.h"
#include "WindowProbe.h"

// The update worker against the sites of tests/update/make_update_sites.py,
// which the portal serves under /update/ (scripts/run-tests.sh points it at
// the build's update-sites folder). The test runs as version 1.1.5.1; every
// site but the good ones publishes 1.1.6.0 spoiled in one way.

namespace {

const ClientVersion kRunning{{1, 1, 5, 1}};

// An install folder and its settings, as the worker sees them.
struct Install {
  TempFolder folder;
  std::wstring Ini() const { return folder / L"static.ini"; }
  std::wstring Update() const { return UpdateFolder(folder.Path()); }

  UpdateCheckOptions Options(const std::wstring& site) const {
    UpdateCheckOptions options;
    options.manifestUrl = PortalAddress(L"/update/" + site + L"/manifest");
    options.installDir = folder.Path();
    options.runningVersion = kRunning;
    options.publicKey = BuiltInCurrentKey();
    options.backupKey = BuiltInBackupKey();
    return options;
  }

  // The files in update\ (staged or partial); none when the folder is absent.
  std::vector<std::wstring> UpdateFiles() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW((Update() + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
  }
};

// A top-level window on this thread, which stands in for the client's
// windows: the probe asks it to answer while the worker fetches.
class TestWindow {
 public:
  TestWindow() : m_hwnd(CreateWindowExW(0, L"STATIC", L"update test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr)) {}
  ~TestWindow() {
    if (m_hwnd) DestroyWindow(m_hwnd);
  }
  HWND Handle() const { return m_hwnd; }

 private:
  HWND m_hwnd;
};

struct CheckRun {
  std::optional<UpdateOutcome> outcome;
  DWORD longestWaitMs = 0;  // the window's slowest answer meanwhile
};

// Runs this thread's messages, as the client's window thread would, until
// `event` is signalled (true) or `ms` have passed (false).
bool PumpUntil(HANDLE event, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (true) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    const DWORD wait = MsgWaitForMultipleObjects(event ? 1 : 0, &event, FALSE, static_cast<DWORD>(end - now),
                                                 QS_ALLINPUT);
    if (event && wait == WAIT_OBJECT_0) return true;
  }
}

// Starts a worker and runs this thread's messages until its first check
// reports.
CheckRun RunWorker(const UpdateCheckOptions& options, DWORD limitMs = 90000) {
  TestWindow window;
  EXPECT_NE(window.Handle(), nullptr);
  HANDLE checked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> outcome{-1};
  CheckRun run;
  {
    WindowProbe probe(GetCurrentProcessId());
    probe.Phase("check");
    UpdateWorker worker;
    EXPECT_TRUE(worker.Start(options, INFINITE, [&](UpdateOutcome o) {
      outcome = static_cast<int>(o);
      SetEvent(checked);
    }));
    PumpUntil(checked, limitMs);
    worker.Stop();
    probe.Phase("");
    // The probe's last question is answered before it is read and stopped.
    PumpUntil(nullptr, 200);
    run.longestWaitMs = probe.LongestWaits()["check"];
  }
  CloseHandle(checked);
  if (outcome >= 0) run.outcome = static_cast<UpdateOutcome>(outcome.load());
  return run;
}

std::string Name(const std::optional<UpdateOutcome>& outcome) {
  return outcome ? WideToUtf8(UpdateOutcomeName(*outcome)) : "no report";
}

// The sites exist and the portal serves them: without that every case
// below would pass for the wrong reason.
void ExpectSitesServed() {
  ASSERT_FALSE(PortalGet(L"/update/good/manifest").empty())
      << "the portal does not serve the update sites; start it with QE_PORTAL_UPDATE_DIR=<build>/update-sites";
}

}  // namespace

TEST(UpdateCheck, HostileUpdatesStageNothingAndTheWindowAnswers) {
  ExpectSitesServed();
  struct Case {
    const char* what;
    std::wstring site;
    std::wstring misbehavePath;  // under /update/, empty: none
    std::wstring mode, extra;
    UpdateOutcome expected;
  };
  const Case cases[] = {
      {"bad signature", L"badsig", L"", L"", L"", UpdateOutcome::kRejected},
      {"signature by another key", L"otherkey", L"", L"", L"", UpdateOutcome::kRejected},
      {"manifest edited after signing", L"edited", L"", L"", L"", UpdateOutcome::kRejected},
      {"hash mismatch", L"hash", L"", L"", L"", UpdateOutcome::kRejected},
      {"size over the cap in the manifest", L"sizeover", L"", L"", L"", UpdateOutcome::kRejected},
      {"binary longer than the manifest says", L"longer", L"", L"", L"", UpdateOutcome::kUnreachable},
      {"binary past the cap from the server", L"good", L"good/qe-1.1.6.0.exe", L"huge", L"&length=41943040",
       UpdateOutcome::kUnreachable},
      {"binary past its size, unannounced", L"good", L"good/qe-1.1.6.0.exe", L"huge", L"&length=unannounced&seconds=20",
       UpdateOutcome::kUnreachable},
      {"manifest past 4 KiB", L"good", L"good/manifest", L"huge", L"&length=8192", UpdateOutcome::kUnreachable},
      {"signature past 4 KiB, unannounced", L"good", L"good/manifest.sig", L"huge",
       L"&length=unannounced&seconds=20", UpdateOutcome::kUnreachable},
      {"binary cut short", L"good", L"good/qe-1.1.6.0.exe", L"short", L"", UpdateOutcome::kUnreachable},
      {"signature cut short", L"good", L"good/manifest.sig", L"short", L"", UpdateOutcome::kUnreachable},
      {"lower version", L"lower", L"", L"", L"", UpdateOutcome::kUpToDate},
      {"equal version", L"equal", L"", L"", L"", UpdateOutcome::kUpToDate},
      {"binary redirected to another origin", L"good", L"good/qe-1.1.6.0.exe", L"redirect", L"", UpdateOutcome::kUnreachable},
      {"manifest redirected to another origin", L"good", L"good/manifest", L"redirect", L"",
       UpdateOutcome::kUnreachable},
      {"manifest missing", L"nothing", L"", L"", L"", UpdateOutcome::kUnreachable},
      {"server error", L"good", L"good/manifest", L"status", L"&status=503", UpdateOutcome::kUnreachable},
      // The manifest's own deadline (kUpdateSmallDeadlineMs) ends it, well before the drip would.
      {"manifest dripping", L"good", L"good/manifest", L"drip", L"&seconds=60&length=2000",
       UpdateOutcome::kUnreachable},
  };
  for (const Case& c : cases) {
    PortalReset();
    if (!c.misbehavePath.empty()) PortalMisbehave(L"/update/" + c.misbehavePath, c.mode, c.extra);
    Install install;
    const CheckRun run = RunWorker(install.Options(c.site));
    EXPECT_EQ(Name(run.outcome), Name(c.expected)) << c.what;
    EXPECT_TRUE(install.UpdateFiles().empty()) << c.what << ": " << WideToUtf8(install.UpdateFiles().front());
    EXPECT_FALSE(CheckStagedUpdate(install.folder.Path())) << c.what;
    EXPECT_LT(run.longestWaitMs, 2000u) << c.what;
  }
  PortalReset();
}

TEST(UpdateCheck, AHigherPublishedVersionIsStagedOnce) {
  ExpectSitesServed();
  struct Case {
    const char* what;
    std::wstring site, binaryPath;
  };
  const Case cases[] = {
      {"binary beside the manifest", L"good", L"/update/good/qe-1.1.6.0.exe"},
      {"binary by a path on the same origin", L"elsewhere", L"/update/good/qe-1.1.6.0.exe"},
  };
  for (const Case& c : cases) {
    PortalReset();
    Install install;
    const CheckRun first = RunWorker(install.Options(c.site));
    EXPECT_EQ(Name(first.outcome), Name(UpdateOutcome::kStaged)) << c.what;
    const auto staged = CheckStagedUpdate(install.folder.Path());
    ASSERT_TRUE(staged) << c.what;
    EXPECT_EQ(staged->version, (ClientVersion{{1, 1, 6, 0}})) << c.what;
    EXPECT_EQ(ReadFileBytes(install.Update() + L"\\qe.exe"),
              ReadFileBytes(ProgramFolder() + L"..\\update-sites\\good\\qe-1.1.6.0.exe"))
        << c.what;
    std::vector<std::wstring> files = install.UpdateFiles();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{L"manifest", L"manifest.sig", L"qe.exe"})) << c.what;
    EXPECT_EQ(PortalRequestsStartingWith(c.binaryPath).size(), 1u) << c.what;

    // The same update again: nothing downloaded, what is staged stays.
    const CheckRun second = RunWorker(install.Options(c.site));
    EXPECT_EQ(Name(second.outcome), Name(UpdateOutcome::kAlreadyStaged)) << c.what;
    EXPECT_EQ(PortalRequestsStartingWith(c.binaryPath).size(), 1u) << c.what;
    EXPECT_TRUE(CheckStagedUpdate(install.folder.Path())) << c.what;
  }
}

TEST(UpdateCheck, SettingsKeepAVersionOrEveryUpdateAway) {
  ExpectSitesServed();
  struct Case {
    const char* what;
    const wchar_t* key;
    const wchar_t* value;
    UpdateOutcome expected;
    bool fetchesManifest;
  };
  const Case cases[] = {
      {"the published version failed before", L"UpdateFailed", L"1.1.6.0", UpdateOutcome::kFailedBefore, true},
      {"another version failed before", L"UpdateFailed", L"1.1.5.9", UpdateOutcome::kStaged, true},
      {"updates turned off", L"AutoUpdate", L"0", UpdateOutcome::kTurnedOff, false},
  };
  for (const Case& c : cases) {
    PortalReset();
    Install install;
    WriteIniString(install.Ini(), c.key, c.value);
    const CheckRun run = RunWorker(install.Options(L"good"));
    EXPECT_EQ(Name(run.outcome), Name(c.expected)) << c.what;
    EXPECT_EQ(CheckStagedUpdate(install.folder.Path()).has_value(), c.expected == UpdateOutcome::kStaged) << c.what;
    EXPECT_EQ(PortalRequestsStartingWith(L"/update/good/manifest").empty(), !c.fetchesManifest) << c.what;
  }
}

TEST(UpdateCheck, StopEndsACheckUnderWayAtOnce) {
  ExpectSitesServed();
  PortalReset();
  PortalMisbehave(L"/update/good/qe-1.1.6.0.exe", L"drip", L"&seconds=60");
  Install install;
  std::atomic<bool> reported{false};
  UpdateWorker worker;
  ASSERT_TRUE(worker.Start(install.Options(L"good"), INFINITE, [&](UpdateOutcome) { reported = true; }));
  // Until the binary's download is under way.
  for (int i = 0; i < 200 && PortalRequestsStartingWith(L"/update/good/qe-1.1.6.0.exe").empty(); ++i) Sleep(50);
  ASSERT_FALSE(PortalRequestsStartingWith(L"/update/good/qe-1.1.6.0.exe").empty());
  const ULONGLONG start = GetTickCount64();
  worker.Stop();
  EXPECT_LT(GetTickCount64() - start, 5000u);
  EXPECT_FALSE(reported);  // a cancelled check reports nothing
  EXPECT_TRUE(install.UpdateFiles().empty());
  PortalReset();
}

// The client's checks between its timer's ticks: each StartOnce runs one
// check on a thread that then ends by itself, and refuses while a check is
// still under way.
TEST(UpdateCheck, StartOnceChecksOnceAndItsThreadEnds) {
  ExpectSitesServed();
  PortalReset();
  Install install;
  UpdateWorker worker;
  std::atomic<int> reports{0};
  std::atomic<int> last{-1};
  auto report = [&](UpdateOutcome o) {
    last = static_cast<int>(o);
    ++reports;
  };
  ASSERT_TRUE(worker.StartOnce(install.Options(L"good"), report));
  for (int i = 0; i < 1800 && worker.Checking(); ++i) Sleep(50);
  EXPECT_FALSE(worker.Checking()) << "the thread did not end after its check";
  EXPECT_EQ(reports.load(), 1);
  EXPECT_EQ(Name(static_cast<UpdateOutcome>(last.load())), Name(UpdateOutcome::kStaged));
  EXPECT_EQ(PortalRequestsStartingWith(L"/update/good/manifest.sig").size(), 1u);  // one check, not a loop

  ASSERT_TRUE(worker.StartOnce(install.Options(L"good"), report));
  for (int i = 0; i < 1800 && worker.Checking(); ++i) Sleep(50);
  EXPECT_EQ(reports.load(), 2);
  EXPECT_EQ(Name(static_cast<UpdateOutcome>(last.load())), Name(UpdateOutcome::kAlreadyStaged));

  // A check under way is left alone: a second start is refused, not queued.
  PortalMisbehave(L"/update/good/manifest", L"drip", L"&seconds=60");
  ASSERT_TRUE(worker.StartOnce(install.Options(L"good"), report));
  EXPECT_TRUE(worker.Checking());
  EXPECT_FALSE(worker.StartOnce(install.Options(L"good"), report));
  worker.Stop();
  EXPECT_FALSE(worker.Checking());
  EXPECT_EQ(reports.load(), 2);  // the cancelled check reports nothing
  PortalReset();
}

// The binary's real deadline is minutes long (a slow line may need them);
// shortened here, it still ends a server that drips, and nothing is staged.
TEST(UpdateCheck, TheBinarysDeadlineEndsADrip) {
  ExpectSitesServed();
  PortalReset();
  PortalMisbehave(L"/update/good/qe-1.1.6.0.exe", L"drip", L"&seconds=60");
  Install install;
  UpdateCheckOptions options = install.Options(L"good");
  options.binaryDeadlineMs = 5000;
  const ULONGLONG start = GetTickCount64();
  const CheckRun run = RunWorker(options);
  EXPECT_LT(GetTickCount64() - start, 20000u);
  EXPECT_EQ(Name(run.outcome), Name(UpdateOutcome::kUnreachable));
  EXPECT_TRUE(install.UpdateFiles().empty());
  EXPECT_LT(run.longestWaitMs, 2000u);
  PortalReset();
}

// The update requests carry nothing of the player: the cookies the portal's
// pages keep for its host are not sent, and a cookie the update server sets
// is not kept. A request of the pages' kind sends the same jar, so the
// absence is the update requests' own doing.
TEST(UpdateCheck, UpdateRequestsNeitherSendNorKeepCookies) {
  ExpectSitesServed();
  const std::wstring portal = PortalAddress(L"/");
  ASSERT_TRUE(InternetSetCookieW(portal.c_str(), L"player", L"session-1"));
  PortalReset();
  ASSERT_FALSE(PortalGet(L"/httptest/echo").empty());
  EXPECT_EQ(PortalRequestHeader(L"/httptest/echo", L"Cookie"), std::vector<std::wstring>{L"player=session-1"});

  Install install;
  UpdateCheckOptions options = install.Options(L"good");
  options.manifestUrl += L"?cookie=" + QueryValue(L"update_probe=1");
  PortalReset();
  EXPECT_EQ(Name(RunWorker(options).outcome), Name(UpdateOutcome::kStaged));
  // Manifest, signature (which sets the cookie again) and binary: none sends one.
  const std::vector<std::wstring> cookies = PortalRequestHeader(L"/update/", L"Cookie");
  EXPECT_EQ(cookies.size(), 3u);
  for (const std::wstring& cookie : cookies) EXPECT_EQ(cookie, L"") << WideToUtf8(cookie);

  // The whole jar for the host: the player's cookie as it was, nothing else.
  wchar_t kept[256] = {};
  DWORD size = 256;
  ASSERT_TRUE(InternetGetCookieW(portal.c_str(), nullptr, kept, &size));
  EXPECT_EQ(std::wstring(kept), L"player=session-1");
  InternetSetCookieW(portal.c_str(), L"player", L"gone; expires=Thu, 01-Jan-1970 00:00:00 GMT");
}

namespace {

std::string Last(const Install& install) { return WideToUtf8(ReadIniString(install.Ini(), L"UpdateLast", L"")); }

std::optional<ClientVersion> StagedVersion(const Install& install) {
  const auto staged = CheckStagedUpdate(install.folder.Path());
  return staged ? std::optional<ClientVersion>(staged->version) : std::nullopt;
}

std::string Text(const std::optional<ClientVersion>& version) {
  return version ? WideToUtf8(FormatClientVersion(*version)) : "nothing";
}

using Presets = std::vector<std::pair<const wchar_t*, std::wstring>>;

std::wstring CurrentKeyId() {
  const std::string id = UpdateKeyId(BuiltInCurrentKey());
  return std::wstring(id.begin(), id.end());
}

}  // namespace

// Manifests the install must not take, each staging nothing and leaving
// the reason the operator hears in the settings.
TEST(UpdateCheck, StaleUnknownAndHeldBackManifestsStageNothing) {
  ExpectSitesServed();
  struct Case {
    const char* what;
    std::wstring site;
    Presets presets;
    UpdateOutcome expected;
    std::string last;  // UpdateLast after the check
  };
  const Case cases[] = {
      {"expired", L"expired", {}, UpdateOutcome::kRejected, "refused,expired"},
      {"a serial below the highest taken", L"good", {{L"UpdateSerial", L"99999999999"}}, UpdateOutcome::kRejected,
       "refused,serial"},
      {"no serial", L"noserial", {}, UpdateOutcome::kRejected, "refused,manifest"},
      {"no expiry", L"noexpires", {}, UpdateOutcome::kRejected, "refused,manifest"},
      {"a key the client does not have", L"unknownkey", {}, UpdateOutcome::kRejected, "refused,key"},
      {"a retired key", L"good", {{L"UpdateKeysRetired", CurrentKeyId()}}, UpdateOutcome::kRejected, "refused,key"},
      {"a next key not endorsed here", L"bynext", {}, UpdateOutcome::kRejected, "refused,key"},
      {"a rollout below the install's bucket", L"rollout50", {{L"UpdateBucket", L"70"}},
       UpdateOutcome::kNotInRollout, ""},
      {"a halted rollout", L"rollout0", {{L"UpdateBucket", L"0"}}, UpdateOutcome::kNotInRollout, ""},
      {"a bad signature", L"badsig", {}, UpdateOutcome::kRejected, "refused,signature"},
      {"a binary of another hash", L"hash", {}, UpdateOutcome::kRejected, "refused,hash,1.1.6.0"},
      {"a manifest published, its signature not yet", L"midmanifest", {}, UpdateOutcome::kRejected,
       "refused,signature"},
  };
  for (const Case& c : cases) {
    PortalReset();
    Install install;
    for (const auto& [key, value] : c.presets) WriteIniString(install.Ini(), key, value);
    const CheckRun run = RunWorker(install.Options(c.site));
    EXPECT_EQ(Name(run.outcome), Name(c.expected)) << c.what;
    EXPECT_TRUE(install.UpdateFiles().empty()) << c.what;
    EXPECT_EQ(Last(install), c.last) << c.what;
    // Only a hash is judged on the binary itself.
    EXPECT_EQ(PortalRequestsStartingWith(L"/update/" + c.site + L"/qe-").size(), c.last == "refused,hash,1.1.6.0" ? 1u : 0u)
        << c.what;
  }
  PortalReset();
}

// Manifests the install takes, in the order a site might offer them: what
// is staged after each.
TEST(UpdateCheck, BackupAndEndorsedKeysWidenedRolloutsAndHigherSerialsStage) {
  ExpectSitesServed();
  const std::optional<ClientVersion> none;
  const ClientVersion v6{{1, 1, 6, 0}}, v7{{1, 1, 7, 0}};
  struct Step {
    std::wstring site;
    UpdateOutcome expected;
    std::optional<ClientVersion> staged;  // after the step
  };
  struct Case {
    const char* what;
    Presets presets;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"signed with the backup key", {}, {{L"backup", UpdateOutcome::kStaged, v6}}},
      {"a next key endorsed by the current one",
       {},
       {{L"endorse", UpdateOutcome::kStaged, v6}, {L"bynext", UpdateOutcome::kStaged, v7}}},
      {"the backup retires the current key",
       {},
       {{L"retirecurrent", UpdateOutcome::kStaged, v6}, {L"good", UpdateOutcome::kRejected, v6}}},
      {"a rollout widened past the bucket, then halted",
       {{L"UpdateBucket", L"70"}},
       {{L"rollout50", UpdateOutcome::kNotInRollout, none},
        {L"rollout80", UpdateOutcome::kStaged, v6},
        {L"rollout0", UpdateOutcome::kNotInRollout, none}}},
      {"a higher serial with a lower version replaces what is staged, a lower serial with a higher one does not",
       {},
       {{L"serialbase", UpdateOutcome::kStaged, v7},
        {L"seriallower", UpdateOutcome::kRejected, v7},
        {L"serialhigher", UpdateOutcome::kStaged, v6}}},
      {"a binary published, its manifest not yet", {}, {{L"midbinary", UpdateOutcome::kStaged, v6}}},
  };
  for (const Case& c : cases) {
    Install install;
    for (const auto& [key, value] : c.presets) WriteIniString(install.Ini(), key, value);
    for (const Step& step : c.steps) {
      PortalReset();
      const CheckRun run = RunWorker(install.Options(step.site));
      EXPECT_EQ(Name(run.outcome), Name(step.expected)) << c.what << ", " << WideToUtf8(step.site);
      EXPECT_EQ(Text(StagedVersion(install)), Text(step.staged)) << c.what << ", " << WideToUtf8(step.site);
    }
  }
  // The endorsed key is kept as the site named it.
  Install install;
  RunWorker(install.Options(L"endorse"));
  const std::string next = ReadFileBytes(ProgramFolder() + L"..\\update-sites\\next-key\\public.hex");
  EXPECT_EQ(WideToUtf8(ReadIniString(install.Ini(), L"UpdateKey1", L"")), next.substr(0, 128));
  PortalReset();
}

// Each manifest request says what runs and how the last update went, and
// nothing else.
TEST(UpdateCheck, TheManifestRequestCarriesTheRunningVersionAndTheLastOutcome) {
  ExpectSitesServed();
  Install install;
  const std::pair<std::wstring, std::wstring> steps[] = {
      {L"badsig", L"running=1.1.5.1&outcome=none"},
      {L"good", L"running=1.1.5.1&outcome=refused&reason=signature"},
      {L"good", L"running=1.1.5.1&outcome=staged&release=1.1.6.0"},
  };
  for (const auto& [site, query] : steps) {
    PortalReset();
    RunWorker(install.Options(site));
    const std::vector<std::wstring> requests = PortalRequestsStartingWith(L"/update/" + site + L"/manifest");
    ASSERT_EQ(requests.size(), 2u) << WideToUtf8(site);  // the manifest and its signature
    EXPECT_EQ(requests[0], L"/update/" + site + L"/manifest?" + query);
    EXPECT_EQ(requests[1], L"/update/" + site + L"/manifest.sig");
  }
  PortalReset();
}

// An install folder that cannot take the download: no binary is fetched,
// the outcome is kept, and the next check waits a day, asking for nothing.
TEST(UpdateCheck, AnUnwritableInstallFolderFetchesNothingAndWaitsADay) {
  ExpectSitesServed();
  PortalReset();
  Install install;
  // A file where the update folder would be: nothing can be written there.
  ASSERT_TRUE(WriteFileBytes(install.Update(), "not a folder"));
  EXPECT_EQ(Name(RunWorker(install.Options(L"good")).outcome), Name(UpdateOutcome::kUnwritable));
  EXPECT_TRUE(PortalRequestsStartingWith(L"/update/good/qe-").empty());
  EXPECT_EQ(Last(install), "unwritable,,1.1.6.0");
  const long long retryAfter = std::stoll(WideToUtf8(ReadIniString(install.Ini(), L"UpdateRetryAfter", L"0")));
  EXPECT_NEAR(static_cast<double>(retryAfter - UtcNowSeconds()), 86400.0, 120.0);

  PortalReset();
  EXPECT_EQ(Name(RunWorker(install.Options(L"good")).outcome), Name(UpdateOutcome::kUnwritable));
  EXPECT_TRUE(PortalRequestsStartingWith(L"/update/").empty());

  // A day later (the kept time moved back): tried again, and staged once the folder can be made.
  WriteIniString(install.Ini(), L"UpdateRetryAfter", std::to_wstring(UtcNowSeconds() - 1));
  DeleteFileW(install.Update().c_str());
  PortalReset();
  EXPECT_EQ(Name(RunWorker(install.Options(L"good")).outcome), Name(UpdateOutcome::kStaged));
  EXPECT_EQ(Last(install), "staged,,1.1.6.0");
  PortalReset();
}
