// The installed client fetching an update from the local portal as a player
// runs it: after its first frame it stages a signed, higher version in
// update\ of its install folder, answering all the while; with AutoUpdate=0
// it asks for nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ClientRun.h"
#include "LogEvents.h"
#include "Portal.h"
#include "StagedUpdate.h"
#include "TempFolder.h"

namespace {
constexpr wchar_t kTitle[] = L"ZanduSablor";
constexpr UINT kTrayExit = 40007;
const wchar_t* const kSiteFiles[] = {L"manifest", L"manifest.sig", L"qe-9.0.0.0.exe"};

// The sites' root (the client's default manifest address) holds the
// "client" site while the object lives; nothing is left there after.
class PublishedAtRoot {
 public:
  PublishedAtRoot() {
    for (const wchar_t* name : kSiteFiles) {
      m_ok = CopyFileW((Sites() + L"client\\" + name).c_str(), (Sites() + name).c_str(), FALSE) && m_ok;
    }
  }
  ~PublishedAtRoot() {
    for (const wchar_t* name : kSiteFiles) DeleteFileW((Sites() + name).c_str());
  }
  bool Ok() const { return m_ok; }

 private:
  static std::wstring Sites() { return ProgramFolder() + L"..\\update-sites\\"; }
  bool m_ok = true;
};

class UpdateFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveInstall();
    const std::wstring downloaded = downloads / L"12345_678.exe";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), downloaded.c_str(), FALSE));
    const ProgramRun install = RunProgram(downloaded, L"/s");
    ASSERT_TRUE(install.finished);
    ASSERT_EQ(install.exitCode, 0u);
    PortalReset();
  }
  void TearDown() override {
    ExitRunningClients();
    RemoveInstall();
    PortalReset();
  }

  // Starts the installed client, waits for `done` (polled) while checking
  // that its window answers, and exits it through the tray.
  template <typename Done>
  void RunClientUntil(Done done, DWORD limitMs) {
    StartedProgram client(InstallFolder() + L"qe.exe", L"");
    ASSERT_TRUE(client.Started());
    HWND window = client.WaitForWindow(kTitle);
    ASSERT_NE(window, nullptr) << "no main window";
    DWORD longest = 0;
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (!done() && GetTickCount64() < end) {
      const ULONGLONG start = GetTickCount64();
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
      longest = std::max<DWORD>(longest, static_cast<DWORD>(GetTickCount64() - start));
      Sleep(100);
    }
    EXPECT_LT(longest, 2000u) << "the main window did not answer meanwhile";
    PostMessageW(window, WM_COMMAND, kTrayExit, 0);
    DWORD code = 12345;
    ASSERT_TRUE(client.WaitForExit(code));
  }

  std::vector<std::string> LogEventsOfInstall() const {
    return LogEvents(ReadFileBytes(InstallFolder() + L"logs\\qe.log"));
  }

  TempFolder downloads;
};
}  // namespace

TEST_F(UpdateFetch, TheInstalledClientStagesAHigherSignedVersion) {
  PublishedAtRoot published;
  ASSERT_TRUE(published.Ok());
  const std::wstring staged = UpdateFolder(InstallFolder()) + L"\\manifest";
  RunClientUntil([&] { return FileExists(staged); }, 60000);
  const auto manifest = CheckStagedUpdate(InstallFolder());
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->version, (ClientVersion{{9, 0, 0, 0}}));
  EXPECT_GE(FindEvent(LogEventsOfInstall(), "Update: 9.0.0.0 staged"), 0);
}

// Two clients of the install check at the same time: one fetches the
// binary and stages it, the other waits for it and finds it staged.
TEST_F(UpdateFetch, TwoClientsCheckingTogetherFetchAndStageOnce) {
  PublishedAtRoot published;
  ASSERT_TRUE(published.Ok());
  StartedProgram first(InstallFolder() + L"qe.exe", L"");
  StartedProgram second(InstallFolder() + L"qe.exe", L"");
  ASSERT_NE(first.WaitForWindow(kTitle), nullptr);
  ASSERT_NE(second.WaitForWindow(kTitle), nullptr);
  auto count = [&](const char* event) {
    int n = 0;
    const std::vector<std::string> events = LogEventsOfInstall();
    for (int at = FindEvent(events, event); at >= 0; at = FindEvent(events, event, at + 1)) ++n;
    return n;
  };
  const ULONGLONG end = GetTickCount64() + 60000;
  while (count("Update: 9.0.0.0 staged") + count("Update: 9.0.0.0 is staged already") < 2 && GetTickCount64() < end) {
    Sleep(200);
  }
  EXPECT_EQ(count("Update: fetching 9.0.0.0"), 1);
  EXPECT_EQ(count("Update: 9.0.0.0 staged"), 1);
  EXPECT_EQ(count("Update: 9.0.0.0 is staged already"), 1);
  int binaries = 0;
  for (const std::wstring& request : PortalRequestsStartingWith(L"/update/")) {
    if (request.find(L"qe-9.0.0.0.exe") != std::wstring::npos) ++binaries;
  }
  EXPECT_EQ(binaries, 1) << "the binary was fetched more than once";
  const auto manifest = CheckStagedUpdate(InstallFolder());
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->version, (ClientVersion{{9, 0, 0, 0}}));
}

TEST_F(UpdateFetch, AutoUpdateOffAsksForNothing) {
  PublishedAtRoot published;
  ASSERT_TRUE(published.Ok());
  WritePrivateProfileStringW(L"qe", L"AutoUpdate", L"0", (InstallFolder() + L"static.ini").c_str());
  // Until the start has gone past the point where checks would begin.
  RunClientUntil([&] { return FindEvent(LogEventsOfInstall(), "Update: turned off") >= 0; }, 30000);
  EXPECT_GE(FindEvent(LogEventsOfInstall(), "Update: turned off"), 0);
  EXPECT_TRUE(PortalRequestsStartingWith(L"/update/").empty());
  EXPECT_FALSE(FolderExists(UpdateFolder(InstallFolder())));
}
