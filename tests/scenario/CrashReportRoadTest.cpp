// The installed client after a crash: a dump waits in its logs (left by a
// test program that faulted, as the client's own guard writes them), and
// the next start sends it or not as "CrashUpload" says. The portal keeps
// what it receives; the window keeps answering while the portal stalls.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "ClientRun.h"
#include "CrashReport.h"
#include "CrashReports.h"
#include "CrashUpload.h"
#include "Portal.h"
#include "RunningClient.h"
#include "ScreenCapture.h"
#include "TempFolder.h"
#include "TestBrowser.h"
#include "Text.h"
#include "WindowProbe.h"

namespace {
constexpr wchar_t kTitle[] = L"ZanduSablor";
constexpr DWORD kLongestWaitMs = 250;

class CrashReportRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    ASSERT_TRUE(m_browser.Registered());
    RemoveInstall();
    PortalReset();
    // Installed from a downloaded copy, then ended, as a player's first run.
    const std::wstring downloaded = m_downloads / L"12345_678.exe";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), downloaded.c_str(), FALSE));
    ASSERT_TRUE(RunProgram(downloaded, L"").finished);
    ASSERT_NE(WaitMain(), nullptr) << "the installed copy shows no main window";
    ExitRunningClients();
  }
  void TearDown() override {
    PortalReset();
    ExitRunningClients();
    RemoveInstall();
  }

  HWND WaitMain() {
    HWND main = nullptr;
    WaitUntil([&] {
      main = FindWindowW(nullptr, kTitle);
      return main && IsWindowVisible(main);
    }, 30000);
    return main;
  }

  // A dump in the install's logs, the fault two calls down in the probe.
  bool LeaveDump() { return LeaveProbeDump(InstallFolder() + L"logs\\"); }
  bool DumpKept() { return !NewestCrashDump(InstallFolder() + L"logs\\").empty(); }
  void Choose(const wchar_t* choice) {
    WritePrivateProfileStringW(L"qe", L"CrashUpload", choice, (InstallFolder() + L"static.ini").c_str());
  }
  HWND StartInstalled(StartedProgram*& out) {
    m_client = std::make_unique<StartedProgram>(InstallFolder() + L"qe.exe", L"");
    out = m_client.get();
    return WaitMain();
  }

  TestBrowserRegistration m_browser;
  TempFolder m_downloads;
  std::unique_ptr<StartedProgram> m_client;
};
}  // namespace

TEST_F(CrashReportRoad, AlwaysSendsOneReportAndNeverSendsNone) {
  ASSERT_TRUE(LeaveDump());
  const std::string installName = WideToUtf8(InstallFolder());
  Choose(L"never");
  StartedProgram* client = nullptr;
  ASSERT_NE(StartInstalled(client), nullptr);
  Sleep(4000);  // well past the first frame
  EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty());
  EXPECT_EQ(FindVisibleTopLevel(client->Id(), L"提示"), nullptr) << "asked though the player said never";
  EXPECT_TRUE(DumpKept());
  ExitRunningClients();

  Choose(L"always");
  const int before = StoredCrashReports();
  ASSERT_NE(StartInstalled(client), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return StoredCrashReports() == before + 1; }, 30000)) << "no report stored";
  EXPECT_TRUE(WaitUntil([&] { return !DumpKept(); }, 10000)) << "the sent dump stays";
  const std::wstring name = L"report-" + std::to_wstring(before + 1);
  const std::string dump = Gunzip(StoredCrashFile(name + L".dmp.gz"));
  ASSERT_GE(dump.size(), 4u);
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  const std::wstring folder = InstallFolder().substr(0, InstallFolder().size() - 1);
  EXPECT_EQ(dump.find(Utf16Bytes(folder)), std::string::npos) << "the install folder (the user's profile) is in the dump";
  const std::string fields = StoredCrashFile(name + L".json");
  for (const char* expected : {"\"version\": \"1.", "\"exception\": \"0xC0000005\"", "\"fault\": \"diag_probe.exe+0x",
                               "\"system\": \"Wine ", "\"first_start_after_update\": \"0\""}) {
    EXPECT_NE(fields.find(expected), std::string::npos) << expected << "\n" << fields;
  }
  // The client's build id, which names its symbols (Wine's dump has none).
  const size_t at = fields.find("\"build_id\": \"");
  ASSERT_NE(at, std::string::npos) << fields;
  const std::string id = fields.substr(at + 13, fields.find('"', at + 13) - at - 13);
  EXPECT_GE(id.size(), 33u) << fields;
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << fields;
  // One report a crash: a further while brings no other.
  Sleep(2000);
  EXPECT_EQ(PortalRequestsStartingWith(L"/crash").size(), 1u);
}

TEST_F(CrashReportRoad, StalledPortalKeepsTheDumpAndTheWindowAnswers) {
  ASSERT_TRUE(LeaveDump());
  Choose(L"always");
  PortalMisbehave(L"/crash", L"drip", L"&seconds=30");
  StartedProgram* client = nullptr;
  HWND main = StartInstalled(client);
  ASSERT_NE(main, nullptr);
  WindowProbe probe(client->Id());
  probe.Phase("report dripping");
  ASSERT_TRUE(WaitUntil([&] { return !PortalRequestsStartingWith(L"/crash").empty(); }, 30000));
  Sleep(5000);
  probe.Phase("");
  for (const auto& [phase, waited] : probe.LongestWaits()) EXPECT_LE(waited, kLongestWaitMs) << phase;
  ExitRunningClients();
  EXPECT_TRUE(DumpKept());
  // The next start within the hour sends nothing.
  PortalReset();
  ASSERT_NE(StartInstalled(client), nullptr);
  Sleep(4000);
  EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty());
  EXPECT_TRUE(DumpKept());
}

TEST_F(CrashReportRoad, AskPromptsOnceAndKeepsTheAnswer) {
  ASSERT_TRUE(LeaveDump());
  const std::wstring ini = InstallFolder() + L"static.ini";
  // "Don't send" without the box: this crash is answered, the choice stays "ask".
  StartedProgram* client = nullptr;
  ASSERT_NE(StartInstalled(client), nullptr);
  HWND prompt = WaitForVisibleTopLevel(client->Id(), L"提示");
  ASSERT_NE(prompt, nullptr) << "no prompt after a crash";
  Sleep(500);
  SaveScreenshot(L"crash-consent");
  EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty()) << "sent before the player answered";
  PostMessageW(prompt, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }, 5000));
  Sleep(2000);
  EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty()) << "sent after don't send";
  EXPECT_EQ(ParseCrashUploadChoice(IniValue(ini, L"qe", L"CrashUpload")), CrashUploadChoice::kAsk);
  ExitRunningClients();
  EXPECT_TRUE(DumpKept());

  // The next start asks no more about that crash.
  ASSERT_NE(StartInstalled(client), nullptr);
  Sleep(4000);
  EXPECT_EQ(FindVisibleTopLevel(client->Id(), L"提示"), nullptr) << "asked twice about one crash";
  EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty());
  ExitRunningClients();

  // A new crash is asked about. By keyboard: from "send", Tab goes to
  // "don't send", the close button, then the box; Space ticks it; Enter sends.
  ASSERT_TRUE(LeaveDump());
  ASSERT_NE(StartInstalled(client), nullptr);
  prompt = WaitForVisibleTopLevel(client->Id(), L"提示");
  ASSERT_NE(prompt, nullptr) << "no prompt after the second crash";
  for (WPARAM key : {VK_TAB, VK_TAB, VK_TAB, VK_SPACE, VK_RETURN}) {
    PostMessageW(prompt, WM_KEYDOWN, key, 0);
    Sleep(200);
  }
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }, 5000));
  EXPECT_TRUE(WaitUntil([&] { return !PortalRequestsStartingWith(L"/crash").empty(); }, 30000)) << "not sent";
  EXPECT_EQ(IniValue(ini, L"qe", L"CrashUpload"), L"always");
}

// The installed client itself crashes: a build that faults at its start
// (0xE0000001, raised in the application's start-up) stands as the
// installed qe.exe, stripped as a shipped one is. The next start of the
// good build sends its dump with the crashed build's own account. The
// report is then read as the operator reads it, by
// tests/crash/installed_crash_test.py, which runs this test.
TEST_F(CrashReportRoad, InstalledClientCrashIsSentByTheNextStart) {
  const std::wstring installed = InstallFolder() + L"qe.exe";
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe_failing.exe").c_str(), installed.c_str(), FALSE));
  Choose(L"always");
  {
    StartedProgram failing(installed, L"");
    DWORD exitCode = 0;
    ASSERT_TRUE(failing.WaitForExit(exitCode, 60000)) << "the faulty build did not end";
    EXPECT_EQ(exitCode, 0xE0000001u);
  }
  ASSERT_TRUE(DumpKept()) << "the installed client's crash left no dump";
  EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty()) << "a build that never drew sent a report";

  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), installed.c_str(), FALSE));
  const int before = StoredCrashReports();
  StartedProgram* client = nullptr;
  ASSERT_NE(StartInstalled(client), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return StoredCrashReports() == before + 1; }, 30000)) << "no report stored";
  EXPECT_TRUE(WaitUntil([&] { return !DumpKept(); }, 10000)) << "the sent dump stays";
  Sleep(2000);
  EXPECT_EQ(PortalRequestsStartingWith(L"/crash").size(), 1u);

  const std::wstring name = L"report-" + std::to_wstring(before + 1);
  const std::string dump = Gunzip(StoredCrashFile(name + L".dmp.gz"));
  ASSERT_GE(dump.size(), 32u) << "the stored dump is no gzip";
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  // No folder of the player's profile, the Windows user name in it, in
  // any form a dump may hold it.
  wchar_t profile[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 3u);
  for (const std::wstring& folder : {std::wstring(profile), InstallFolder().substr(0, InstallFolder().size() - 1)}) {
    EXPECT_EQ(dump.find(Utf16Bytes(folder)), std::string::npos) << WideToUtf8(folder);
    EXPECT_EQ(dump.find(WideToUtf8(folder)), std::string::npos) << WideToUtf8(folder);
  }
  const DumpFault fault = ReadDumpFault(dump);
  EXPECT_EQ(fault.code, 0xE0000001u);
  EXPECT_NE(fault.module, L"") << "the fault's address is in no module of the dump";

  const std::string fields = StoredCrashFile(name + L".json");
  EXPECT_EQ(ReportField(fields, "version"), QE_TEST_VERSION_FAILING) << fields;
  EXPECT_EQ(ReportField(fields, "exception"), "0xE0000001") << fields;
  EXPECT_EQ(ReportField(fields, "fault"), WideToUtf8(FaultPlaceText(fault))) << fields;
  EXPECT_EQ(ReportField(fields, "system").rfind("Wine ", 0), 0u) << fields;
  EXPECT_EQ(ReportField(fields, "first_start_after_update"), "0") << fields;
  EXPECT_EQ(ReportField(fields, "dump_sent"), "1") << fields;
  // The crashed build's id, not the sender's: it names the symbols to read the dump with.
  HMODULE failingImage = LoadLibraryExW((ProgramFolder() + L"qe_failing.exe").c_str(), nullptr,
                                        DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(failingImage, nullptr);
  const std::string failingId = ImageBuildId(failingImage);
  FreeLibrary(failingImage);
  EXPECT_GE(failingId.size(), 33u);
  EXPECT_EQ(ReportField(fields, "build_id"), failingId) << fields;
  std::printf("stored report: %s\n", WideToUtf8(name).c_str());
}
