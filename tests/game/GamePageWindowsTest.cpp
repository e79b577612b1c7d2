// The page windows over the game window: the activation page talking back
// through window.external, and the pay page's keys.
#include "GameWindowFixture.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include "ClientSession.h"
#include "Deployment.h"
#include "JihuoWnd.h"
#include "MessageBoxAnswerer.h"
#include "PageBridge.h"
#include "PayWnd.h"
#include "RecordingBrowser.h"
#include "WinApp.h"

using Microsoft::WRL::ComPtr;

namespace {
constexpr wchar_t kExitQuestion[] = L"\u786E\u5B9A\u8981\u9000\u51FA\u5417\uFF1F";  // 确定要退出吗？
constexpr wchar_t kExitCaption[] = L"\u9000\u51FA\u63D0\u793A";                // 退出提示

// Alt+F4 as the message loop hands it to the window's pre-translation.
bool AltF4(HWND hwnd) {
  MSG msg{hwnd, WM_SYSKEYDOWN, VK_F4, 0x20000000};
  return CWinApp::PreTranslate(msg);
}
}  // namespace

TEST_F(GameWindow, ActivationPageTalksBackThroughTheBridge) {
  session.SetAccountBound(false);
  CVurerGame& game = OpenGame();
  ASSERT_TRUE(game.TrialShown());
  auto openActivation = [&]() {
    SendMessageW(Game(), WM_LBUTTONUP, 0, At(Centre(game.Rects().trial)));
    return game.ActivationWindow();
  };
  CJihuoWnd* page = openActivation();
  ASSERT_NE(page, nullptr);
  HWND hwnd = page->GetSafeHwnd();
  EXPECT_FALSE(IsWindowVisible(hwnd));  // until its page has loaded
  EXPECT_EQ(GetAncestor(hwnd, GA_PARENT), Game());
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  const RECT g = WindowRect(Game());
  const RECT r = WindowRect(hwnd);
  EXPECT_EQ(r.left - g.left, (g.right - g.left - 479) / 2);
  EXPECT_EQ(r.top - g.top, (g.bottom - g.top - 287) / 2);
  EXPECT_EQ(r.right - r.left, 479);
  EXPECT_EQ(openActivation(), page);  // one at a time

  ComPtr<IDispatch> external = PageExternal(page->Browser().HostWindow());
  ASSERT_TRUE(external);
  // "API_jihuo" means nothing here.
  EXPECT_EQ(CallExternal(external.Get(), L"API_jihuo", {}), S_OK);
  Pump();
  EXPECT_FALSE(session.AccountBound());
  EXPECT_EQ(game.ActivationWindow(), page);
  // Both ways of reporting a binding record it.
  EXPECT_EQ(CallExternal(external.Get(), L"API_success", {}), S_OK);
  EXPECT_TRUE(session.AccountBound());
  session.SetAccountBound(false);
  EXPECT_EQ(CallExternal(external.Get(), L"WD_JAPI", {L"AccountBindSuccess", L"whatever"}), S_OK);
  EXPECT_TRUE(session.AccountBound());
  session.SetAccountBound(false);
  // A link opening a new window opens nothing.
  bool cancel = false;
  page->OnNewWindow3(CJihuoWnd::kBrowserId, nullptr, cancel, NWMF_USERINITED, L"", L"http://127.0.0.1/x");
  EXPECT_TRUE(cancel);

  // "CloseBindPage" asks the game window, which closes it on its next message.
  EXPECT_EQ(CallExternal(external.Get(), L"WD_JAPI", {L"CloseBindPage", L""}), S_OK);
  EXPECT_EQ(game.ActivationWindow(), page);
  external.Reset();
  Pump();
  EXPECT_EQ(game.ActivationWindow(), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));

  // So does the call by dispatch id 1002.
  page = openActivation();
  ASSERT_NE(page, nullptr);
  hwnd = page->GetSafeHwnd();
  external = PageExternal(page->Browser().HostWindow());
  ASSERT_TRUE(external);
  EXPECT_EQ(CallExternal(external.Get(), 1002), S_OK);
  external.Reset();
  Pump();
  EXPECT_EQ(game.ActivationWindow(), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(IsWindowVisible(Game()));
}

TEST_F(GameWindow, ActivationPageWithoutAGameWindowClosesNothing) {
  CJihuoWnd page(nullptr, session, L"albt");
  ASSERT_NE(page.GetSafeHwnd(), nullptr);
  ComPtr<IDispatch> external = PageExternal(page.Browser().HostWindow());
  ASSERT_TRUE(external);
  EXPECT_EQ(CallExternal(external.Get(), L"WD_JAPI", {L"CloseBindPage", L""}), S_OK);
  external.Reset();
  Pump();
  EXPECT_TRUE(IsWindow(page.GetSafeHwnd()));
  EXPECT_TRUE(IsWindowVisible(main->m_hWnd));
}

TEST_F(GameWindow, PayPageAltF4AsksToLeaveTheWholeClient) {
  CVurerGame& game = OpenGame();
  session.SetPayUrl(L"http://" + std::wstring(deploy::kPayHost) + L"/game/s/pay/?g=qe");
  Click(kItemPay);
  ASSERT_NE(game.PayWindow(), nullptr);
  HWND pay = game.PayWindow()->GetSafeHwnd();
  HWND mainWnd = main->m_hWnd;

  MSG escape{pay, WM_KEYDOWN, VK_ESCAPE, 0};
  EXPECT_TRUE(CWinApp::PreTranslate(escape));
  {
    MessageBoxAnswerer cancel(IDCANCEL);
    EXPECT_TRUE(AltF4(pay));
    ASSERT_EQ(cancel.Seen().size(), 1u);
    EXPECT_EQ(cancel.Seen()[0].text, kExitQuestion);
    EXPECT_EQ(cancel.Seen()[0].caption, kExitCaption);
    // It belongs to the window that asks (or to the game window that window hangs from).
    EXPECT_TRUE(cancel.Seen()[0].owner == pay || cancel.Seen()[0].owner == Game());
  }
  EXPECT_TRUE(IsWindow(pay));
  EXPECT_EQ(main->GameWnd(), &game);

  // OK hands the main window WM_CLOSE, and its close policy decides: kept
  // in the tray, the main window only hides and the game goes on; set to
  // exit, the whole client ends, pay window and game with it.
  struct Case {
    int closeType;
    bool exits;
  };
  for (const Case c : {Case{1, false}, Case{2, true}}) {
    main->SetClosePolicy(c.closeType);
    MessageBoxAnswerer ok(IDOK);
    EXPECT_TRUE(AltF4(pay));
    EXPECT_EQ(ok.Seen().size(), 1u);
    EXPECT_EQ(IsWindow(mainWnd) != FALSE, !c.exits) << c.closeType;
    EXPECT_EQ(IsWindow(pay) != FALSE, !c.exits) << c.closeType;
    EXPECT_EQ(GameWindowHandle(main->GameWnd()) != nullptr, !c.exits) << c.closeType;
    if (!c.exits) {
      EXPECT_FALSE(IsWindowVisible(mainWnd));
    }
  }
}

TEST_F(GameWindow, PayPageHandsOnlyWebAddressesToTheDefaultBrowser) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  CVurerGame& game = OpenGame();
  session.SetPayUrl(L"http://" + std::wstring(deploy::kPayHost) + L"/game/s/pay/?g=qe");
  Click(kItemPay);
  ASSERT_NE(game.PayWindow(), nullptr);
  CPayWnd& pay = *game.PayWindow();

  for (const wchar_t* dropped : {L"file:///C:/Windows/notepad.exe", L"\\\\server\\share\\a.exe", L"qetestlink://x",
                                 L"mailto:a@example.com"}) {
    SCOPED_TRACE(dropped);
    bool cancel = false;
    pay.OnNewWindow3(CPayWnd::kBrowserId, nullptr, cancel, NWMF_USERINITED, L"", dropped);
    EXPECT_TRUE(cancel);
    cancel = false;
    pay.OnBeforeNavigate2(CPayWnd::kBrowserId, nullptr, dropped, 0, L"", nullptr, L"", cancel);
    EXPECT_TRUE(cancel) << "the pay page may not load it either";
  }
  bool cancel = false;
  const std::wstring bank = L"http://bank.example.com/pay?o=1";
  pay.OnNewWindow3(CPayWnd::kBrowserId, nullptr, cancel, NWMF_USERINITED, L"", bank);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(browser.FirstAddress(), bank);
  EXPECT_EQ(browser.OpenedUrls(), std::vector<std::wstring>{bank});
}
