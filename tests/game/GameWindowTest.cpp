// The game window opened by the main window in this process, driven with
// real messages and checked by what a player or the main window would see.
#include "GameWindowFixture.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include <cstdio>
#include <vector>

#include "AppMessages.h"
#include "ClientRun.h"
#include "ClientSession.h"
#include "JSDispatch.h"
#include "Deployment.h"
#include "MessageBoxAnswerer.h"
#include "PayWnd.h"
#include "RecordingBrowser.h"
#include "SysCommandSpy.h"
#include "TempFolder.h"
#include "Text.h"
#include "VipmsgWnd.h"
#include "WinApp.h"

TEST_F(GameWindow, OpensInPlaceOfTheMainWindowAndLaysOutOnEverySize) {
  CVurerGame& game = OpenGame();
  EXPECT_TRUE(IsWindowVisible(Game()));
  EXPECT_FALSE(IsWindowVisible(main->m_hWnd));
  EXPECT_EQ(GameWindowHandle(main->GameWnd()), game.GetSafeHwnd());
  const int sw = GetSystemMetrics(SM_CXSCREEN);
  const int sh = GetSystemMetrics(SM_CYSCREEN);
  const SIZE size = GameWindowSize(sw, sh);
  RECT r = WindowRect(Game());
  EXPECT_EQ(r.right - r.left, size.cx);
  EXPECT_EQ(r.bottom - r.top, size.cy);
  if (sw == 1920 && sh == 1080) {
    EXPECT_EQ(r.left, 310);
    EXPECT_EQ(r.top, 111);
    EXPECT_EQ(Item(kItemClose).right, 1293);
  }
  wchar_t title[64] = {};
  GetWindowTextW(Game(), title, 64);
  EXPECT_STREQ(title, L"ZanduSablor");
  EXPECT_EQ(game.Navigated(), opening.gameUrl);

  SetWindowPos(Game(), nullptr, 0, 0, 1100, 750, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(game.Width(), 1100);
  EXPECT_EQ(Item(kItemClose).right, 1093);
  EXPECT_EQ(Item(kItemPay).left, 1100 - 391);
  HWND browser = GetDlgItem(Game(), kGameBrowserId);
  ASSERT_NE(browser, nullptr);
  RECT b = WindowRect(browser);
  MapWindowPoints(nullptr, Game(), reinterpret_cast<POINT*>(&b), 2);
  EXPECT_EQ(b.left, 2);
  EXPECT_EQ(b.top, 40);
  EXPECT_EQ(b.right - b.left, 1096);
  EXPECT_EQ(b.bottom - b.top, 708);

  // The frame keeps a minimum size.
  // A program may set any size (the frame's dragging stops at 1050 x 700):
  // the title bar is laid out for it all the same.
  SetWindowPos(Game(), nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(game.Width(), 600);
  EXPECT_EQ(Item(kItemClose).right, 593);
  EXPECT_EQ(Item(kItemPay).left, 600 - 391);
  MINMAXINFO info{};
  SendMessageW(Game(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 1050);
  EXPECT_EQ(info.ptMinTrackSize.y, 700);
}

TEST_F(GameWindow, ServerSelectionAndCloseAskBeforeGoingBackToTheMainWindow) {
  for (GameItem item : {kItemServer, kItemClose}) {
    OpenGame();
    {
      MessageBoxAnswerer cancel(IDCANCEL);
      Click(item);
      Pump();
      ASSERT_EQ(cancel.Seen().size(), 1u) << item;
      EXPECT_EQ(cancel.Seen()[0].text, L"确定要退出当前正在玩的游戏吗？");
      EXPECT_EQ(cancel.Seen()[0].caption, L"退出提示");
      EXPECT_NE(main->GameWnd(), nullptr);
      EXPECT_TRUE(IsWindowVisible(Game()));
    }

    MessageBoxAnswerer ok(IDOK);
    Click(item);
    Pump();
    EXPECT_EQ(ok.Seen().size(), 1u);
    EXPECT_EQ(main->GameWnd(), nullptr) << item;
    EXPECT_TRUE(IsWindowVisible(main->m_hWnd)) << item;
    EXPECT_EQ(GameWindowHandle(main->GameWnd()), nullptr);
  }
}

TEST_F(GameWindow, PressedButtonsActOnlyWhereTheStateAllows) {
  OpenGame();
  MessageBoxAnswerer answerer(IDCANCEL);
  // Close acts only when pressed: a release after a mere hover asks nothing.
  Move(Centre(Item(kItemClose)));
  SendMessageW(Game(), WM_LBUTTONUP, 0, At(Centre(Item(kItemClose))));
  // Server selection acts only after a hover.
  SendMessageW(Game(), WM_LBUTTONUP, 0, At(Centre(Item(kItemServer))));
  Pump();
  EXPECT_TRUE(answerer.Seen().empty());
  // Minimise.
  Click(kItemMinimise);
  EXPECT_TRUE(IsIconic(Game()));
  ShowWindow(Game(), SW_RESTORE);
  // Hover moves from item to item: only one is lit.
  Move(Centre(Item(kItemBoss)));
  Move(Centre(Item(kItemPay)));
  for (int item = 1; item <= kGameItems; ++item)
    EXPECT_EQ(main->GameWnd()->ItemButton(GameItem(item)).state, item == kItemPay ? 1 : 0);
  EXPECT_EQ(main->GameWnd()->Hover(), kItemPay);
  Move({600, 400});
  EXPECT_EQ(main->GameWnd()->Hover(), kItemNone);
  EXPECT_EQ(main->GameWnd()->ItemButton(kItemPay).state, 0);
}

TEST_F(GameWindow, MaximisedItNeitherMovesNorSizesButADoubleClickRestores) {
  CVurerGame& game = OpenGame();
  const RECT normal = WindowRect(Game());
  SysCommandSpy spy(Game());
  // Normal: the caption drags, the frame sizes.
  SendMessageW(Game(), WM_LBUTTONDOWN, MK_LBUTTON, At({300, 15}));
  SendMessageW(Game(), WM_NCLBUTTONDOWN, HTLEFT, At({normal.left, normal.top + 300}));
  EXPECT_EQ(spy.moves, 1);
  EXPECT_EQ(spy.sizes, 1);

  Click(kItemMaximise);
  EXPECT_TRUE(session.MaximizeGame());
  EXPECT_TRUE(IsZoomed(Game()));
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT r = WindowRect(Game());
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.right - r.left, work.right - work.left);
  EXPECT_EQ(r.bottom - r.top, work.bottom - work.top);
  EXPECT_EQ(game.Width(), work.right - work.left);
  EXPECT_EQ(Item(kItemClose).right, game.Width() - 7);

  SendMessageW(Game(), WM_LBUTTONDOWN, MK_LBUTTON, At({300, 15}));
  SendMessageW(Game(), WM_NCLBUTTONDOWN, HTLEFT, At({0, 300}));
  SendMessageW(Game(), WM_NCLBUTTONDOWN, HTCAPTION, At({300, 15}));
  EXPECT_EQ(spy.moves, 1);
  EXPECT_EQ(spy.sizes, 1);

  SendMessageW(Game(), WM_LBUTTONDBLCLK, MK_LBUTTON, At({300, 15}));
  EXPECT_FALSE(session.MaximizeGame());
  EXPECT_FALSE(IsZoomed(Game()));
  r = WindowRect(Game());
  EXPECT_EQ(r.left, normal.left);
  EXPECT_EQ(r.right - r.left, normal.right - normal.left);
}

TEST_F(GameWindow, HitTestBandsAndTheirCursors) {
  OpenGame();
  const RECT r = WindowRect(Game());
  struct Case {
    POINT screen;
    LRESULT hit;
    const wchar_t* cursor;
  } cases[] = {
      {{r.left + 1, r.top + 300}, HTLEFT, IDC_SIZEWE},
      {{r.right - 1, r.top + 300}, HTRIGHT, IDC_SIZEWE},
      {{r.left + 300, r.top + 3}, HTTOP, IDC_SIZENS},
      {{r.left + 300, r.bottom - 1}, HTBOTTOM, IDC_SIZENS},
      {{r.left, r.top}, HTTOPLEFT, IDC_SIZENWSE},
      {{r.right - 1, r.bottom - 1}, HTBOTTOMRIGHT, IDC_SIZENWSE},
      {{r.right - 1, r.top}, HTTOPRIGHT, IDC_SIZENESW},
      {{r.left, r.bottom - 1}, HTBOTTOMLEFT, IDC_SIZENESW},
      {{r.left + 300, r.top + 15}, HTCLIENT, IDC_ARROW},
  };
  for (const Case& c : cases) {
    const LRESULT hit = SendMessageW(Game(), WM_NCHITTEST, 0, At(c.screen));
    EXPECT_EQ(hit, c.hit) << c.screen.x - r.left << "," << c.screen.y - r.top;
    SetCursor(nullptr);
    EXPECT_TRUE(SendMessageW(Game(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Game()), MAKELPARAM(hit, WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << hit;
  }
}

TEST_F(GameWindow, F9ReloadsTheGameAndLoadGameLinksAreFollowed) {
  CVurerGame& game = OpenGame();
  game.NavigateGame(L"http://127.0.0.1/elsewhere");
  MSG msg{Game(), WM_KEYDOWN, VK_F9, 0};
  EXPECT_FALSE(CWinApp::PreTranslate(msg));
  EXPECT_EQ(game.Navigated(), opening.gameUrl);
  // The page asked for another game meanwhile: F9 loads that one.
  const std::wstring second = L"http://" + std::wstring(deploy::kPortalHost) + L"/game/play/?server=2&client=1";
  main->OpenGame(GameOpening{second, L"S2"});
  EXPECT_EQ(main->GameWnd(), &game);  // still the one window
  EXPECT_FALSE(CWinApp::PreTranslate(msg));
  EXPECT_EQ(game.Navigated(), second);
  // A game link the page opened in a new window is what F9 loads next.
  const std::wstring noted = L"http://" + std::wstring(deploy::kPortalHost) + L"/game/play/?server=5&client=1";
  static_cast<PageAreaOwner*>(main.get())->NoteGameLink(noted);
  EXPECT_FALSE(CWinApp::PreTranslate(msg));
  EXPECT_EQ(game.Navigated(), noted);
  main->OpenGame(GameOpening{second, L"S2"});
  EXPECT_FALSE(CWinApp::PreTranslate(msg));
  EXPECT_EQ(game.Navigated(), second);
  // Not to a stranger's site, whatever the main window was handed meanwhile.
  main->OpenGame(GameOpening{L"https://stranger.example/play?client=1", L"S3"});
  EXPECT_FALSE(CWinApp::PreTranslate(msg));
  EXPECT_EQ(game.Navigated(), L"http://" + std::wstring(deploy::kPortalHost) + L"/game/play/?server=2&client=1");
  MSG escape{Game(), WM_KEYDOWN, VK_ESCAPE, 0};
  EXPECT_TRUE(CWinApp::PreTranslate(escape));

  // The loader address loads the web address after it, from the page or
  // any of its frames, and is not loaded itself.
  IDispatch* page = game.Browser().WebBrowser();
  // Any other object stands for a sub-frame's browser.
  Microsoft::WRL::ComPtr<IDispatch> frame(new CJSDispatch(nullptr));
  bool cancel = false;
  game.OnBeforeNavigate2(kGameBrowserId, page, L"client://loadgame?to=http://127.0.0.1/play?s=3", 0, L"", nullptr,
                         L"", cancel);
  EXPECT_EQ(game.Navigated(), L"http://127.0.0.1/play?s=3");
  EXPECT_TRUE(cancel);
  const struct {
    const wchar_t* url;
    bool fromFrame;
    bool cancelled;
  } ignored[] = {
      {L"client://loadgame", false, true},  // nowhere to go: not again to itself
      {L"client://loadgame?to=https://127.0.0.1/client://loadgame", false, true},
      {L"http://127.0.0.1/other", false, false},
      {L"about:blank", false, false},
      {L"file:///C:/Windows/notepad.exe", false, true},
  };
  for (const auto& c : ignored) {
    SCOPED_TRACE(c.url);
    cancel = false;
    game.OnBeforeNavigate2(kGameBrowserId, c.fromFrame ? frame.Get() : page, c.url, 0, L"", nullptr, L"", cancel);
    EXPECT_EQ(game.Navigated(), L"http://127.0.0.1/play?s=3");
    EXPECT_EQ(cancel, c.cancelled);
  }
  cancel = false;
  game.OnBeforeNavigate2(kGameBrowserId, frame.Get(), L"client://loadgame?to=http://127.0.0.1/play?s=4", 0, L"",
                         nullptr, L"", cancel);
  EXPECT_EQ(game.Navigated(), L"http://127.0.0.1/play?s=4");
  EXPECT_TRUE(cancel);
}

TEST_F(GameWindow, NewWindowsOpenOnlyWebAddressesInTheDefaultBrowser) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  // The game on a host the client does not list (the same machine under another name).
  const std::wstring portal = deploy::kPortalHost;
  const std::wstring gameHost =
      L"http://localhost" + (portal.find(L':') == std::wstring::npos ? L"" : portal.substr(portal.find(L':')));
  opening.gameUrl = gameHost + L"/game/play/?server=1&client=1";
  CVurerGame& game = OpenGame();
  for (const wchar_t* dropped : {L"file:///C:/Windows/notepad.exe", L"C:\\Windows\\notepad.exe",
                                 L"qetestlink://x", L"javascript:alert(1)"}) {
    SCOPED_TRACE(dropped);
    bool cancel = false;
    game.OnNewWindow3(kGameBrowserId, nullptr, cancel, NWMF_USERINITED, L"", dropped);
    EXPECT_TRUE(cancel);  // the control never opens a window of its own
  }
  bool cancel = false;
  const std::wstring news = L"http://" + std::wstring(deploy::kPortalHost) + L"/news";
  game.OnNewWindow3(kGameBrowserId, nullptr, cancel, NWMF_USERINITED, L"", news);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(browser.FirstAddress(), news);

  // Without a click: the game's own page (wherever the portal put the game)
  // keeps its script's windows; a stranger's frame in it opens nothing.
  const std::wstring offer = gameHost + L"/offer";
  game.OnNewWindow3(kGameBrowserId, nullptr, cancel, NWMF_FIRST, opening.gameUrl, offer);
  game.OnNewWindow3(kGameBrowserId, nullptr, cancel, NWMF_FIRST, L"http://stranger.example/ad", offer + L"?ad");
  EXPECT_TRUE(cancel);
  EXPECT_EQ(browser.OpenedUrls(), (std::vector<std::wstring>{news, offer}));
}

TEST_F(GameWindow, TitleTextOnlyWithAServerName) {
  auto titlePixels = [&]() {
    RedrawWindow(Game(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(Game());
    int count = 0;
    for (int y = 10; y < 30; ++y) {
      for (int x = 100; x < 300; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        // The title colour E4 D1 0D and anything near it.
        if (GetRValue(c) > 0xA0 && GetGValue(c) > 0x90 && GetBValue(c) < 0x60) ++count;
      }
    }
    ReleaseDC(Game(), dc);
    return count;
  };
  OpenGame();
  const int withName = titlePixels();
  main->OpenGame(GameOpening{opening.gameUrl, L""});  // the page asks again, naming no server
  const int without = titlePixels();
  EXPECT_GT(withName, 20);
  EXPECT_EQ(without, 0);
}

TEST_F(GameWindow, PayOpensTheSiteWithoutAPayUrlAndOneWindowWithIt) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  CVurerGame& game = OpenGame();
  session.SetPayUrl(L"");
  Click(kItemPay);
  EXPECT_EQ(game.PayWindow(), nullptr);
  EXPECT_EQ(browser.FirstAddress(), std::wstring(L"http://") + deploy::kPayHost + L"/?g=qe");

  session.SetPayUrl(L"http://" + std::wstring(deploy::kPayHost) + L"/game/s/pay/?g=qe");
  Click(kItemPay);
  ASSERT_NE(game.PayWindow(), nullptr);
  CPayWnd* first = game.PayWindow();
  EXPECT_FALSE(IsWindowVisible(first->GetSafeHwnd()));  // until its page has loaded
  const RECT pay = WindowRect(first->GetSafeHwnd());
  const RECT g = WindowRect(Game());
  EXPECT_EQ(pay.right - pay.left, 238);
  EXPECT_EQ(pay.bottom - pay.top, 270);
  EXPECT_EQ(pay.left - g.left, (g.right - g.left) - 400);
  EXPECT_EQ(pay.top - g.top, 40);
  Click(kItemPay);
  EXPECT_EQ(game.PayWindow(), first);
  // The page's "closedBox".
  first->OnClosedBox();
  Pump();
  EXPECT_EQ(game.PayWindow(), nullptr);
}

TEST_F(GameWindow, WithoutABrowserTheMainWindowStaysAndForgetsIt) {
  CVurerGame::s_browserClsid = CLSID_NULL;
  main->OpenGame(opening);
  Pump();
  EXPECT_EQ(main->GameWnd(), nullptr);
  EXPECT_TRUE(IsWindowVisible(main->m_hWnd));
  EXPECT_EQ(GameWindowHandle(main->GameWnd()), nullptr);

  // A game window that goes away by itself later brings the main window back.
  CVurerGame::s_browserClsid = CLSID_WebBrowser;
  OpenGame();
  EXPECT_FALSE(IsWindowVisible(main->m_hWnd));
  DestroyWindow(Game());
  Pump();
  EXPECT_EQ(main->GameWnd(), nullptr);
  EXPECT_TRUE(IsWindowVisible(main->m_hWnd));
  // And the boss key acts on the main window again.
  EXPECT_EQ(main->CurrentWindow(), main->m_hWnd);
}

// The clearing steps, a second's wait with the spinner still turning, the
// button freed, and only then the result.
TEST_F(GameWindow, ClearingTellsItsResultASecondAfterItsStepsOnceTheButtonIsFree) {
  CVurerGame::s_clearJob = &NoteClearJobEnd;
  CVurerGame& game = OpenGame();
  Click(kItemClear);
  ASSERT_TRUE(PumpUntil([] { return ClearJobEndedAt() != 0; }, 5000));
  Sleep(500);
  Pump();
  EXPECT_TRUE(game.IsClearing()) << "freed before the wait was over";
  EXPECT_EQ(ClearReportedAt(), 0u);
  ASSERT_TRUE(PumpUntil([] { return ClearReportedAt() != 0; }, 5000));
  EXPECT_GE(ClearReportedAt() - ClearJobEndedAt(), 990u);  // the tick counter's own grain
  // The button's release was posted before the report: it is there to be run.
  Pump();
  EXPECT_FALSE(game.IsClearing());
}

TEST_F(GameWindow, ClosingWhileTheAnimationsRunLeavesNoThreadOrHandle) {
  session.SetAccountBound(false);
  auto openAnimated = [&]() {
    CVurerGame& game = OpenGame();
    EXPECT_TRUE(game.TrialShown());
    SendMessageW(Game(), WM_TIMER, kTrialTimerId, 0);
    Click(kItemClear);
    EXPECT_TRUE(game.TrialAnimating());
    EXPECT_TRUE(game.Spinning());
    EXPECT_TRUE(game.IsClearing());
  };
  // Once first, so that what the system keeps after a first use is counted in.
  openAnimated();
  Sleep(400);
  Pump();
  EXPECT_GE(main->GameWnd()->TrialCellShown(), 0);
  EXPECT_GE(main->GameWnd()->SpinnerCellShown(), 0);
  SendMessageW(main->m_hWnd, WM_CLOSEGAME, 0, 0);
  ReleaseHeldClearJobs();
  HoldClearJobsAgain();
  Pump();
  Sleep(200);
  const int threads = ThreadCount();
  const DWORD handles = HandleCount();

  for (int round = 0; round < 100; ++round) {
    openAnimated();
    if (round % 10 == 0) {  // now and then with frames in flight
      Sleep(100);
      Pump();
    }
    SendMessageW(main->m_hWnd, WM_CLOSEGAME, 0, 0);
    ASSERT_EQ(main->GameWnd(), nullptr);
  }
  ReleaseHeldClearJobs();  // the clearing jobs end; they never touched a window
  EXPECT_EQ(HeldClearJobs(), 0);
  Pump();
  const int after = ThreadCountSettlingTo(threads);
  // A worker left behind per round would show as a hundred threads or more;
  // the system's own pool may keep a thread of its own a while longer.
  EXPECT_LE(after, threads + 2);
  // A handle leaked per round would show as 100 or more.
  EXPECT_LT(HandleCount(), handles + 30);
  EXPECT_TRUE(IsWindowVisible(main->m_hWnd));
}

// Opens the game with the trial button, its animation not started yet:
// the window's own timer is stopped before any message loop could run it.
CVurerGame& OpenWithTrialButtonStill(CMainWnd& main, ClientSession& session, const GameOpening& opening) {
  session.SetAccountBound(false);
  main.OpenGame(opening);
  CVurerGame& game = *main.GameWnd();
  KillTimer(game.m_hWnd, kTrialTimerId);
  return game;
}

TEST_F(GameWindow, TrialAnimationWaitsForTheWindowToBeShownWithoutBlocking) {
  CVurerGame& game = OpenWithTrialButtonStill(*main, session, opening);
  EXPECT_FALSE(game.TrialAnimating());
  ShowWindow(Game(), SW_HIDE);  // the boss key hid it
  SendMessageW(Game(), WM_TIMER, kTrialTimerId, 0);  // returns at once: the worker waits
  EXPECT_TRUE(game.TrialAnimating());
  Sleep(400);
  Pump();
  EXPECT_EQ(game.TrialCellShown(), -1);  // no frame before it was ever shown
  ShowWindow(Game(), SW_SHOW);
  for (int i = 0; i < 100 && game.TrialCellShown() < 0; ++i) {
    Sleep(20);
    Pump();
  }
  EXPECT_GE(game.TrialCellShown(), 0);
  // Bound meanwhile: the button goes at the end of its round.
  session.SetAccountBound(true);
  for (int i = 0; i < 200 && game.TrialAnimating(); ++i) {
    Sleep(20);
    Pump();
  }
  EXPECT_FALSE(game.TrialAnimating());
  EXPECT_FALSE(game.TrialShown());
}

TEST_F(GameWindow, TheLastTrialFrameKeepsThePictureBeforeItOnScreen) {
  CVurerGame& game = OpenWithTrialButtonStill(*main, session, opening);
  UpdateWindow(Game());
  const RECT trial = game.Rects().trial;
  ASSERT_FALSE(IsRectEmpty(&trial));
  auto pixels = [&](bool repaint) {
    if (repaint) InvalidateRect(Game(), &trial, FALSE);
    UpdateWindow(Game());
    HDC dc = GetDC(Game());
    std::vector<COLORREF> seen;
    for (int y = trial.top + 1; y < trial.bottom - 1; y += 2) {
      for (int x = trial.left + 1; x < trial.right - 1; x += 3) seen.push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(Game(), dc);
    return seen;
  };
  const std::vector<COLORREF> before = pixels(true);  // no frame yet: the bare title bar
  // The worker runs; its own ticks wait in the queue while frames are shown here.
  SendMessageW(Game(), WM_TIMER, kTrialTimerId, 0);
  ASSERT_TRUE(game.TrialAnimating());
  game.OnFrame(kTrialFrames, 8);
  const std::vector<COLORREF> eighth = pixels(false);
  EXPECT_NE(eighth, before);
  game.OnFrame(kTrialFrames, 9);
  EXPECT_EQ(game.TrialCellShown(), 9);
  EXPECT_EQ(pixels(false), eighth);
  EXPECT_EQ(pixels(true), eighth);  // and so does any repaint meanwhile
  game.OnFrame(kTrialFrames, 10);  // the next round starts over
  EXPECT_EQ(game.TrialCellShown(), 0);
  EXPECT_NE(pixels(false), eighth);
}

// Not a check: holds the window in its poses for screenshots taken from
// outside (run with --gtest_also_run_disabled_tests; with the local portal
// running the VIP button shows too). Each pose is announced on standard
// output once it is drawn.
TEST_F(GameWindow, DISABLED_PosesForScreenshots) {
  auto hold = [](const char* pose, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 20) {
      Sleep(20);
      Pump();
      if (waited == 1000) {
        std::printf("pose %s\n", pose);
        std::fflush(stdout);
      }
    }
  };
  session.SetAccountBound(false);
  CVurerGame& game = OpenGame();
  main->StartCustomerService(L"t|20301|g|s|");
  SendMessageW(Game(), WM_TIMER, kTrialTimerId, 0);
  Click(kItemClear);
  Move(Centre(Item(kItemBoss)));
  hold("normal", 6000);  // trial button, spinner, hovered boss key
  Click(kItemMaximise);
  Move(Centre(Item(kItemBoss)));
  hold("maximised", 6000);
  EXPECT_TRUE(game.Spinning());
}

// The page's "ShowIM" reaches the game window through the main window; with
// our plugin (unpacked beside the program when the main window opened) and
// the local portal, the VIP button takes its place; a click opens the VIP
// window on the chat link; closing it, and then the game, leaves nothing.
TEST_F(GameWindow, ShowImBringsTheVipButtonAndItsWindow) {
  CVurerGame& game = OpenGame();
  EXPECT_TRUE(IsRectEmpty(&game.ItemButton(kItemVip).rect) || game.ItemButton(kItemVip).rect.left < 0);
  main->StartCustomerService(L"t|20002|g|s|");
  // The plugin is set up on a worker: the button comes with its outcome.
  ASSERT_TRUE(PumpUntil([&] {
    const RECT shown = Item(kItemVip);
    return !IsRectEmpty(&shown);
  }));
  const RECT vip = Item(kItemVip);
  EXPECT_EQ(vip.right - vip.left, 75);

  Click(kItemVip);  // sets the account and asks for the link: WM_USER+203 follows
  for (int i = 0; i < 100 && !game.VipWindow(); ++i) {
    Pump();
    Sleep(20);
  }
  ASSERT_NE(game.VipWindow(), nullptr);
  EXPECT_EQ(GetAncestor(game.VipWindow()->m_hWnd, GA_PARENT), Game());
  EXPECT_TRUE(game.Blinking());

  SendMessageW(Game(), WM_CLOSEVIPMSG, 0, 0);
  EXPECT_EQ(game.VipWindow(), nullptr);
  EXPECT_FALSE(game.Blinking());
  SendMessageW(main->m_hWnd, WM_CLOSEGAME, 0, 0);
  EXPECT_EQ(main->GameWnd(), nullptr);
}
