// The VIP message window over a stand-in game window, driven with real
// messages. Its browser shows nothing under Wine and fires no events, so
// the page's calls and the browser's events are made directly.
#include <shobjidl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>

#include "AppMessages.h"
#include "GdiplusTest.h"
#include "MessageBoxAnswerer.h"
#include "RecordingBrowser.h"
#include "ServiceTestSupport.h"
#include "Deployment.h"
#include "TempFolder.h"
#include "TestBrowser.h"
#include "Text.h"
#include "ClientSession.h"
#include "VipmsgWnd.h"

namespace {
LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void Pump(DWORD forMs = 0) {
  const ULONGLONG end = GetTickCount64() + forMs;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (forMs) Sleep(10);
  } while (GetTickCount64() < end);
}

class VipmsgWnd : public GdiplusTest {
 protected:
  std::unique_ptr<CVipmsgWnd> Make(int showOnLoad, bool withHook = true) {
    std::function<void()> hook;
    if (withHook) hook = [this] { ++m_offlineReports; };
    return std::make_unique<CVipmsgWnd>(PortalAddress(L"/cs/chat?site=86553620&group=VIPkefu&visitor=1"), &m_game,
                                        m_session, showOnLoad, hook);
  }
  static MSG Key(HWND hwnd, UINT message, WPARAM key) { return MSG{hwnd, message, key, 0, 0, {}}; }

  ClientSession m_session;
  TestGameWnd m_game;
  int m_offlineReports = 0;
};
}  // namespace

TEST_F(VipmsgWnd, StartsHiddenCentredInTheGameWindow) {
  auto vip = Make(0);
  const HWND hwnd = vip->GetSafeHwnd();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetAncestor(hwnd, GA_PARENT), m_game.GetSafeHwnd());
  EXPECT_NE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(rect.right - rect.left, 831);
  EXPECT_EQ(rect.bottom - rect.top, 673);
  EXPECT_EQ(vip->Title(), L"\u8FDE\u63A5\u5BA2\u670D\u4E2D...");
  EXPECT_EQ(vip->CloseRect().left, 791);
  EXPECT_EQ(vip->CloseRect().top, 2);
  EXPECT_EQ(vip->CloseRect().right, 831);
  EXPECT_EQ(vip->CloseRect().bottom, 22);

  // Without the show-on-load flag a loaded page leaves it hidden.
  ShowWindow(m_game.GetSafeHwnd(), SW_SHOW);
  vip->OnDocumentComplete(CVipmsgWnd::kBrowserId, nullptr, L"");
  EXPECT_FALSE(IsWindowVisible(hwnd));
  auto shown = Make(1);
  shown->OnDocumentComplete(CVipmsgWnd::kBrowserId, nullptr, L"");
  EXPECT_TRUE(IsWindowVisible(shown->GetSafeHwnd()));
}

TEST_F(VipmsgWnd, PageReportsSetTheTitleAndOfflineEndsTheAlert) {
  auto vip = Make(0);
  vip->OnDialogBoxTopInfo(L"\u5C0F\u7F8E|\u5728\u7EBF|sig");
  EXPECT_EQ(vip->Title(), L"\u6211\u6B63\u5728\u548C[\u5C0F\u7F8E]\u804A\u5929");
  EXPECT_EQ(m_offlineReports, 0);
  vip->OnDialogBoxTopInfo(L"\u5C0F\u7F8E| \u5728\u7EBF|sig");
  EXPECT_EQ(vip->Title(), L"\u5C0F\u7F8E[\u79BB\u7EBF]");
  EXPECT_EQ(m_offlineReports, 1);
  vip->OnDialogBoxTopInfo(L"no bar");
  EXPECT_EQ(vip->Title(), L"\u5C0F\u7F8E[\u79BB\u7EBF]");

  // Without a game window an offline report only changes the title.
  auto alone = Make(0, false);
  alone->OnDialogBoxTopInfo(L"N|\u79BB\u7EBF|");
  EXPECT_EQ(alone->Title(), L"N[\u79BB\u7EBF]");
}

TEST_F(VipmsgWnd, CloseButtonAndPageAskTheGameWindowToClose) {
  auto vip = Make(1);
  const HWND hwnd = vip->GetSafeHwnd();
  const POINT close = Centre(vip->CloseRect());
  m_game.Drain();

  SendMessageW(hwnd, WM_MOUSEMOVE, 0, At(close));
  EXPECT_EQ(vip->CloseState(), 1);
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(close));
  EXPECT_EQ(vip->CloseState(), 2);
  EXPECT_FALSE(m_game.TakeMessage(WM_CLOSEVIPMSG));
  SendMessageW(hwnd, WM_LBUTTONUP, 0, At(close));
  EXPECT_EQ(vip->CloseState(), 0);
  EXPECT_TRUE(m_game.TakeMessage(WM_CLOSEVIPMSG));

  SendMessageW(hwnd, WM_MOUSEMOVE, 0, At(close));
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, At(POINT{400, 10}));
  EXPECT_EQ(vip->CloseState(), 0);

  vip->OnApiClose();
  EXPECT_TRUE(m_game.TakeMessage(WM_CLOSEVIPMSG));
  bool cancel = false;
  vip->OnWindowClosing(CVipmsgWnd::kBrowserId, false, cancel);
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(m_game.TakeMessage(WM_CLOSEVIPMSG));
}

TEST_F(VipmsgWnd, EscapeIsSwallowedAndAltF4AsksToExit) {
  auto vip = Make(1);
  CWnd& wnd = *vip;
  MSG escape = Key(vip->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE);
  EXPECT_TRUE(wnd.PreTranslateMessage(&escape));
  MSG backspace = Key(vip->GetSafeHwnd(), WM_KEYDOWN, VK_BACK);
  EXPECT_FALSE(wnd.PreTranslateMessage(&backspace));

  MessageBoxAnswerer answerer(IDCANCEL);
  MSG altF4 = Key(vip->GetSafeHwnd(), WM_SYSKEYDOWN, VK_F4);
  EXPECT_TRUE(wnd.PreTranslateMessage(&altF4));
  ASSERT_TRUE(answerer.WaitForCount(1));
  EXPECT_EQ(answerer.Seen()[0].text, L"\u786E\u5B9A\u8981\u9000\u51FA\u5417\uFF1F");
  EXPECT_EQ(answerer.Seen()[0].caption, L"\u9000\u51FA\u63D0\u793A");
  // It belongs to the window that asks (or to the game window that window hangs from).
  EXPECT_TRUE(answerer.Seen()[0].owner == vip->GetSafeHwnd() || answerer.Seen()[0].owner == m_game.GetSafeHwnd());
  EXPECT_TRUE(IsWindow(vip->GetSafeHwnd()));
}

TEST_F(VipmsgWnd, CaptionIsDrawn) {
  auto vip = Make(1);
  const HWND hwnd = vip->GetSafeHwnd();
  ShowWindow(m_game.GetSafeHwnd(), SW_SHOW);
  vip->OnDocumentComplete(CVipmsgWnd::kBrowserId, nullptr, L"");
  vip->OnDialogBoxTopInfo(L"\u5C0F\u7F8E|\u5728\u7EBF|sig");
  UpdateWindow(hwnd);
  Pump();
  // Holds the windows on screen for a screenshot when asked to.
  if (const char* hold = std::getenv("QE_SCREENSHOT_HOLD_MS")) Pump(static_cast<DWORD>(std::atoi(hold)));

  // The caption strip (a warm cream, RGB 252 245 226 in PNG 154) fills the
  // top 30 rows across the whole width.
  HDC dc = GetDC(hwnd);
  for (int x : {40, 400, 760}) {
    const COLORREF c = GetPixel(dc, x, 5);
    EXPECT_NEAR(GetRValue(c), 252, 6) << x;
    EXPECT_NEAR(GetGValue(c), 245, 6) << x;
    EXPECT_NEAR(GetBValue(c), 226, 6) << x;
  }
  ReleaseDC(hwnd, dc);
}

TEST_F(VipmsgWnd, NewWindowLinksOpenInTheDefaultBrowser) {
  // The default browser is a recorder that notes the address it was given.
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());

  auto vip = Make(1);
  bool cancel = false;
  // What is not a web address goes nowhere.
  for (const wchar_t* dropped : {L"file:///C:/Windows/notepad.exe", L"qetestlink://x", L"javascript:alert(1)"}) {
    cancel = false;
    vip->OnNewWindow3(CVipmsgWnd::kBrowserId, nullptr, cancel, NWMF_USERINITED, L"", dropped);
    EXPECT_TRUE(cancel) << dropped;
  }
  const std::wstring faq = PortalAddress(L"/faq?q=1");
  vip->OnNewWindow3(CVipmsgWnd::kBrowserId, nullptr, cancel, NWMF_USERINITED, L"", faq);
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(IsWindow(vip->GetSafeHwnd()));
  EXPECT_EQ(browser.FirstAddress(), faq);
  EXPECT_EQ(browser.OpenedUrls(), std::vector<std::wstring>{faq});
}

// The chat page lives on the vendor's host, the link the plugin gave, which
// is no origin the client trusts: the window still answers the page's title
// and its closing, and nothing else of it.
TEST_F(VipmsgWnd, TheChatPageOnTheLinksOriginSetsTheTitleAndClosesIt) {
  TestBrowserRegistration pages;
  ASSERT_TRUE(pages.Registered());
  // The same machine under another name: another origin.
  std::wstring host = deploy::kPortalHost;
  const size_t colon = host.find(L':');
  const std::wstring chat = L"http://localhost" + (colon == std::wstring::npos ? L"" : host.substr(colon)) +
                            L"/game/s/vipchat/?online=1";
  ShowWindow(m_game.GetSafeHwnd(), SW_SHOW);
  CVipmsgWnd vip(chat, &m_game, m_session, 1);
  const HWND view = WaitForLoadedPage(GetCurrentProcessId(), chat);
  ASSERT_NE(view, nullptr) << "the chat page did not load";
  EXPECT_EQ(vip.Title(), L"\u6211\u6B63\u5728\u548C[\u5C0F\u7F8E]\u804A\u5929");  // 我正在和[小美]聊天

  // Its other calls are refused, and change nothing.
  ASSERT_TRUE(RunScriptInPage(view, L"try { window.external.WD_JAPI('ShowIM', 'a|b|c|d|'); } catch (e) {}"
                                    L"try { window.external.WD_JAPI('openPay', 'http://x/'); } catch (e) {}"));
  EXPECT_FALSE(m_game.TakeMessage(WM_CLOSEVIPMSG));

  ASSERT_TRUE(ClickInPage(view, L"leave"));  // "API_close"
  EXPECT_TRUE(m_game.TakeMessage(WM_CLOSEVIPMSG, nullptr, 5000));
}
