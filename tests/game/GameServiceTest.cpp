// The game window's customer service with our plugin and the local portal:
// what the player sees of incoming messages, and what closing leaves behind.
#include "GameWindowFixture.h"

#include <string>
#include <vector>

#include "AppMessages.h"
#include "CustomerService.h"
#include "Deployment.h"
#include "HttpClient.h"
#include "PageBridge.h"
#include "Portal.h"
#include "VipmsgWnd.h"

namespace {
// Makes the service's agent send `visitor` a message; the plugin notices
// it at its next poll.
void AgentSends(const std::wstring& visitor) {
  PortalGet(L"/cs/__send?site=86553620&group=VIPkefu&visitor=" + visitor + L"&text=hi");
}

// The VIP button as it is on the screen: pixels across its face.
std::vector<COLORREF> VipPixels(HWND game, const RECT& vip) {
  RedrawWindow(game, &vip, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetDC(game);
  std::vector<COLORREF> pixels;
  for (int y = vip.top + 2; y < vip.bottom - 1; y += 4) {
    for (int x = vip.left + 2; x < vip.right - 1; x += 4) pixels.push_back(GetPixel(dc, x, y));
  }
  ReleaseDC(game, dc);
  return pixels;
}

int Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  int count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count;
}

class GameService : public GameWindow {
 protected:
  void SetUp() override {
    GameWindow::SetUp();
    PortalGet(L"/__reset");  // heartbeats answer "10" again: they keep going
  }

  // Starts customer service for `visitor` as the page's "ShowIM" does.
  void ShowIm(const std::wstring& visitor) {
    main->StartCustomerService(L"t|" + visitor + L"|g|s|");
    // The plugin is set up on a worker: the VIP button comes with its outcome.
    EXPECT_TRUE(PumpUntil([&] {
      const RECT vip = Item(kItemVip);
      return !IsRectEmpty(&vip);
    }));
  }

  // Opens the game with customer service for `visitor`; `face` gets the
  // VIP button as drawn before anything came.
  CVurerGame& OpenWithVipButton(const std::wstring& visitor, std::vector<COLORREF>& face) {
    CVurerGame& game = OpenGame();
    ShowIm(visitor);
    const RECT vip = Item(kItemVip);
    EXPECT_FALSE(IsRectEmpty(&vip));
    face = VipPixels(Game(), vip);
    return game;
  }

  // Watches the VIP button until it was seen both with its face (`face`)
  // and without it.
  bool SeenBlinking(const std::vector<COLORREF>& face) {
    const RECT vip = Item(kItemVip);
    bool lit = false;
    bool dark = false;
    PumpUntil([&] {
      const std::vector<COLORREF> now = VipPixels(Game(), vip);
      if (Differing(now, face) == 0) lit = true;
      if (Differing(now, face) > static_cast<int>(face.size()) / 2) dark = true;
      return lit && dark;
    }, 10000);
    return lit && dark;
  }
};
}  // namespace

TEST_F(GameService, AMessageFromTheServiceMakesTheVipButtonBlink) {
  std::vector<COLORREF> face;
  CVurerGame& game = OpenWithVipButton(L"20101", face);
  const RECT vip = Item(kItemVip);
  Pump();
  EXPECT_FALSE(game.Blinking());
  EXPECT_EQ(Differing(VipPixels(Game(), vip), face), 0);  // steady while nothing came

  AgentSends(L"20101");
  ASSERT_TRUE(PumpUntil([&] { return game.Blinking(); }));
  EXPECT_TRUE(SeenBlinking(face));
  // The link was fetched without a click: the chat waits, hidden, until
  // its page has loaded; the button goes on blinking.
  ASSERT_TRUE(PumpUntil([&] { return game.m_pVipWnd != nullptr; }));
  EXPECT_EQ(GetAncestor(game.m_pVipWnd->m_hWnd, GA_PARENT), Game());
  EXPECT_TRUE(game.Blinking());
  EXPECT_TRUE(SeenBlinking(face));
}

TEST_F(GameService, LinkReadyWithTheChatOpenShowsItAndBlinksAgain) {
  std::vector<COLORREF> face;
  CVurerGame& game = OpenWithVipButton(L"20102", face);
  const RECT vip = Item(kItemVip);
  Click(kItemVip);
  ASSERT_TRUE(PumpUntil([&] { return game.m_pVipWnd != nullptr; }));
  CVipmsgWnd* chat = game.m_pVipWnd;
  ShowWindow(chat->m_hWnd, SW_HIDE);  // as it is until its page has loaded

  // The page reports the person serving offline: the alert stops.
  Microsoft::WRL::ComPtr<IDispatch> external = PageExternal(chat->Browser().HostWindow());
  ASSERT_TRUE(external);
  EXPECT_EQ(CallExternal(external.Get(), L"WD_JAPI", {L"DialogBoxTopInfo", L"Mei|\u79BB\u7EBF|x"}), S_OK);
  external.Reset();
  Pump();
  EXPECT_FALSE(game.Blinking());
  Move({600, 400});  // the pointer leaves the button it clicked
  EXPECT_EQ(Differing(VipPixels(Game(), vip), face), 0);

  SendMessageW(Game(), WM_SHOWVIPMSG, 0, 0);
  EXPECT_EQ(game.m_pVipWnd, chat);  // the same chat, not a second one
  EXPECT_TRUE(IsWindowVisible(chat->m_hWnd));
  EXPECT_TRUE(game.Blinking());
  EXPECT_TRUE(SeenBlinking(face));
}

TEST_F(GameService, ARepeatedShowImStopsTheBlinkingButton) {
  std::vector<COLORREF> face;
  CVurerGame& game = OpenWithVipButton(L"20103", face);
  const RECT vip = Item(kItemVip);
  SendMessageW(Game(), WM_VIPMESSAGE, 0, 0);  // a message came
  ASSERT_TRUE(game.Blinking());
  ASSERT_TRUE(SeenBlinking(face));

  ShowIm(L"20103");  // the page calls "ShowIM" again
  EXPECT_FALSE(game.Blinking());
  // The button stays lit from now on: no worker turns it dark again.
  const ULONGLONG end = GetTickCount64() + 2 * kVipBlinkMs + 300;
  int darkFrames = 0;
  while (GetTickCount64() < end) {
    Pump();
    if (Differing(VipPixels(Game(), vip), face) != 0) ++darkFrames;
    Sleep(50);
  }
  EXPECT_EQ(darkFrames, 0);
}

TEST_F(GameService, ClosingWhileBlinkingAndTheHeartbeatRunLeavesNoThread) {
  int visitor = 20110;
  auto openBlinking = [&](bool withFrames) {
    CVurerGame& game = OpenGame();
    ShowIm(std::to_wstring(visitor++));
    SendMessageW(Game(), WM_VIPMESSAGE, 0, 0);  // as the plugin's callback posts it: the link is asked for now
    EXPECT_TRUE(game.Blinking());
    EXPECT_TRUE(game.HeartbeatRunning());
    if (withFrames) PumpUntil([&] { return game.m_pVipWnd != nullptr && !game.VipLit(); }, 5000);
  };
  // Once first, so that what the system and the plugin keep after a first use is counted in.
  openBlinking(true);
  SendMessageW(main->m_hWnd, WM_CLOSEGAME, 0, 0);
  Pump();
  Sleep(200);
  const int threads = ThreadCount();
  const DWORD handles = HandleCount();

  for (int round = 0; round < 10; ++round) {
    openBlinking(round % 2 == 0);  // with the link request still in flight, or the chat open and frames drawn
    SendMessageW(main->m_hWnd, WM_CLOSEGAME, 0, 0);
    ASSERT_EQ(main->m_pGameWnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(main->m_hWnd));
  }
  Pump();
  // A blinking worker, link request or heartbeat left per round would show
  // as ten threads or more.
  EXPECT_LE(ThreadCountSettlingTo(threads), threads + 2);
  EXPECT_LT(HandleCount(), handles + 20);
}

// The plugin polls for messages while the game is on; leaving the game asks
// it to stop, even with a poll hanging on the network.
TEST_F(GameService, ThePluginsPollEndsWithTheGame) {
  const auto polls = [] { return PortalRequestsStartingWith(L"/cs/poll?").size(); };
  for (const bool hanging : {false, true}) {
    SCOPED_TRACE(hanging ? "poll hanging" : "poll answering");
    PortalGet(L"/__reset");
    if (hanging) PortalMisbehave(L"/cs/poll", L"hang", L"&seconds=30");
    OpenGame();
    ShowIm(hanging ? L"20121" : L"20120");
    ASSERT_TRUE(PumpUntil([&] { return polls() >= (hanging ? 1u : 2u); }));
    SendMessageW(main->m_hWnd, WM_CLOSEGAME, 0, 0);
    ASSERT_EQ(main->m_pGameWnd, nullptr);
    Pump();
    Sleep(500);  // the worker ends the plugin's poll; a poll under way may still land
    const size_t atClose = polls();
    Sleep(2500);  // more than two poll intervals
    EXPECT_EQ(polls(), atClose);
  }
  PortalGet(L"/__reset");
}
