// The installed client keeps answering while its servers misbehave: a
// probe from this process sends its windows WM_NULL all along while the
// test drives "ShowIM", the VIP button, the VIP window's closing, leaving
// the game and the tray's Exit, each with a request of the client or of
// its plugin stuck on the network (tools/portal/misbehave.py).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "ClientRun.h"
#include "MessageBoxAnswerer.h"
#include "Portal.h"
#include "RunningClient.h"
#include "ScreenCapture.h"
#include "TempFolder.h"
#include "TestBrowser.h"
#include "Text.h"
#include "WindowProbe.h"

namespace {
constexpr wchar_t kTitle[] = L"ZanduSablor";
constexpr UINT kTrayExit = 40007;
constexpr DWORD kLongestWaitMs = 250;

// The VIP button's place in the game window's title bar without a trial button.
RECT VipButton(HWND game) {
  RECT client{};
  GetClientRect(game, &client);
  const int left = client.right - 471;
  return {left, 9, left + 75, 31};
}

// The heartbeat's requests (the portal's "/" with "c=heartbeat") misbehave.
void HeartbeatMisbehaves(const std::wstring& mode) {
  PortalMisbehave(L"/", mode, L"&contains=c%3Dheartbeat&seconds=30&length=100");
}

class Answering : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    ASSERT_TRUE(m_browser.Registered());
    RemoveInstall();
    PortalReset();
    const std::wstring downloaded = m_downloads / L"12345_678.exe";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), downloaded.c_str(), FALSE));
    const ProgramRun run = RunProgram(downloaded, L"");
    ASSERT_TRUE(run.finished);
    ASSERT_TRUE(WaitUntil([&] {
      m_main = FindWindowW(nullptr, kTitle);
      return m_main && IsWindowVisible(m_main);
    }, 30000)) << "the installed copy shows no main window";
    GetWindowThreadProcessId(m_main, &m_pid);
    m_process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, m_pid);
    ASSERT_NE(m_process, nullptr);
    m_access = WaitForLoadedPage(m_pid, L"/game/s/wdAccess/");
    ASSERT_NE(m_access, nullptr) << "the main window's page area loaded no access page";
  }

  void TearDown() override {
    PortalReset();
    if (m_process) {
      if (WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) TerminateProcess(m_process, 1);
      WaitForSingleObject(m_process, 10000);
      CloseHandle(m_process);
    }
    RemoveInstall();
  }

  HWND OpenGame() {
    if (!ClickInPage(m_access, L"enter-1")) return nullptr;
    HWND game = WaitForVisibleTopLevel(m_pid, kTitle, m_main);
    if (game) WaitForLoadedPage(m_pid, L"/game/play/?server=1");
    return game;
  }

  // "ShowIM" as the portal's page asks for it.
  bool ShowIm() { return ClickInPage(m_access, L"vip"); }

  TestBrowserRegistration m_browser;
  TempFolder m_downloads;
  HWND m_main = nullptr;
  DWORD m_pid = 0;
  HANDLE m_process = nullptr;
  HWND m_access = nullptr;
};
}  // namespace

TEST_F(Answering, NoWindowWaitsOnTheNetwork) {
  HWND game = OpenGame();
  ASSERT_NE(game, nullptr) << "no game window";
  const RECT vip = ClientToScreenRect(game, VipButton(game));
  const ScreenPixels noVip = CaptureScreen(vip);
  WindowProbe probe(m_pid);

  // "ShowIM" while the service is slow to answer the plugin's "init" and
  // the heartbeat's answer drips in.
  PortalMisbehave(L"/cs/ping", L"delay", L"&seconds=2");
  HeartbeatMisbehaves(L"drip");
  probe.Phase("ShowIM");
  ASSERT_TRUE(ShowIm());
  EXPECT_TRUE(WaitUntil([&] { return !(CaptureScreen(vip) == noVip); }, 15000)) << "no VIP button";
  probe.Phase("");

  // A click on the VIP button while "setacc" drips.
  PortalMisbehave(L"/cs/visitor", L"drip");
  probe.Phase("VIP click");
  ClickAt(game, Centre(VipButton(game)));
  Sleep(1500);
  probe.Phase("");
  EXPECT_FALSE(PortalRequestsStartingWith(L"/cs/visitor?").empty()) << "the click set no account";

  // The service answers again: a message brings the link and the hidden VIP
  // window. A second "ShowIM" sends a heartbeat that drips; the page closes
  // the VIP window while it is in flight.
  PortalMisbehave(L"/cs/visitor", L"off");
  PortalGet(L"/cs/__send?site=86553620&group=VIPkefu&visitor=12345&text=hi");
  HWND chat = WaitForLoadedPage(m_pid, L"/cs/chat?site=86553620&group=VIPkefu&visitor=12345");
  ASSERT_NE(chat, nullptr) << "no chat page";
  const size_t heartbeats = PortalRequestsStartingWith(L"/?m=game&c=heartbeat").size();
  ASSERT_TRUE(ShowIm());
  ASSERT_TRUE(WaitUntil([&] { return PortalRequestsStartingWith(L"/?m=game&c=heartbeat").size() > heartbeats; }));
  probe.Phase("closing the VIP window");
  ASSERT_TRUE(ClickInPage(chat, L"leave"));
  Sleep(1000);
  probe.Phase("");

  // Leaving the game while the plugin's "init" hangs.
  PortalMisbehave(L"/cs/ping", L"hang", L"&seconds=30");
  const size_t pings = PortalRequestsStartingWith(L"/cs/ping?").size();
  ASSERT_TRUE(ShowIm());
  ASSERT_TRUE(WaitUntil([&] { return PortalRequestsStartingWith(L"/cs/ping?").size() > pings; }));
  probe.Phase("leaving the game");
  {
    MessageBoxAnswerer answerer(IDOK, m_pid);
    RECT client{};
    GetClientRect(game, &client);
    ReleaseAt(game, Centre(RECT{client.right - 311, 9, client.right - 246, 31}));  // server selection
    ASSERT_TRUE(answerer.WaitForCount(1));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(game); })) << "the game window stays";
  }
  Sleep(500);
  probe.Phase("");

  // The tray's Exit while the plugin's "init" and the heartbeat both hang.
  HeartbeatMisbehaves(L"hang");
  game = OpenGame();
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(ShowIm());
  Sleep(300);
  probe.Phase("tray Exit");
  const ULONGLONG exiting = GetTickCount64();
  PostMessageW(m_main, WM_COMMAND, kTrayExit, 0);
  EXPECT_EQ(WaitForSingleObject(m_process, 2000), static_cast<DWORD>(WAIT_OBJECT_0)) << "the client does not end";
  const ULONGLONG exitMs = GetTickCount64() - exiting;
  probe.Phase("");
  std::printf("tray Exit ended the client in %llu ms\n", exitMs);

  for (const auto& [phase, waited] : probe.LongestWaits()) {
    std::printf("longest wait for an answer during %s: %lu ms\n", phase.c_str(), static_cast<unsigned long>(waited));
    EXPECT_LE(waited, kLongestWaitMs) << phase;
  }
}
