// The page windows (activation, pay, VIP customer service) over a stand-in
// game window on a scaled display, and after a change of DPI. Their pages
// are not loaded; what is checked is where the windows, their browsers and
// the VIP caption's close button stand.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "AppMessages.h"
#include "DisplayScale.h"
#include "Dpi.h"
#include "GdiplusTest.h"
#include "Portal.h"
#include "ScreenCapture.h"
#include "TestBrowser.h"
#include "JihuoWnd.h"
#include "ClientSession.h"
#include "PageWnd.h"
#include "PayWnd.h"
#include "VipmsgWnd.h"
#include "Wnd.h"

namespace {
LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
POINT Scaled(POINT p96, int dpi) { return POINT{ScaleToDpi(p96.x, dpi), ScaleToDpi(p96.y, dpi)}; }
RECT WindowRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}
// A rectangle in `hwnd`'s client coordinates.
RECT InClient(HWND hwnd, RECT screen) {
  MapWindowPoints(HWND_DESKTOP, hwnd, reinterpret_cast<POINT*>(&screen), 2);
  return screen;
}

// Shows `windows` and saves the screen, named after the display's DPI, when
// QE_SCREENSHOT_DIR asks for screenshots.
void ShowForALook(std::initializer_list<HWND> windows, const std::wstring& name) {
  ShowForScreenshot(windows, name + L"-" + std::to_wstring(SystemDpi()) + L"dpi");
}

// The centre of the VIP caption's close button in the design.
constexpr POINT kVipClose{811, 12};

// A stand-in game window, as large as the game window at the display's DPI;
// dark, so that the page windows' edges show on a screenshot.
class Owner : public CWnd {
 public:
  Owner() {
    const std::wstring cls = RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW),
                                              static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)), nullptr);
    const int dpi = SystemDpi();
    CreateEx(0, cls, L"game", WS_POPUP, 20, 20, ScaleToDpi(1300, dpi), ScaleToDpi(820, dpi), nullptr, nullptr);
  }
  ~Owner() override {
    if (m_hWnd) DestroyWindow();
  }
  bool Took(UINT message) {
    MSG msg;
    return PeekMessageW(&msg, m_hWnd, message, message, PM_REMOVE) != 0;
  }
};

class ScaledPageWindows : public GdiplusOleTest {
 protected:
  // Where a page window of `size96` stands in the owner at `dpi`, and where
  // its browser stands in it.
  void ExpectPlaced(CPageWnd& page, SIZE size96, POINT at, RECT browser, int dpi) {
    const HWND hwnd = page.GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(page.Dpi(), dpi);
    const RECT r = InClient(owner.GetSafeHwnd(), WindowRectOf(hwnd));
    EXPECT_EQ(r.left, at.x);
    EXPECT_EQ(r.top, at.y);
    EXPECT_EQ(r.right - r.left, ScaleToDpi(size96.cx, dpi));
    EXPECT_EQ(r.bottom - r.top, ScaleToDpi(size96.cy, dpi));
    const RECT b = InClient(hwnd, WindowRectOf(page.Browser().Window()));
    EXPECT_EQ(b.left, browser.left);
    EXPECT_EQ(b.top, browser.top);
    EXPECT_EQ(b.right, browser.right);
    EXPECT_EQ(b.bottom, browser.bottom);
  }
  // The VIP close button, found where the design puts it at `dpi`, asks the
  // game window to close the chat.
  void ExpectVipCloseAnswers(CVipmsgWnd& vip, int dpi) {
    const POINT close = Scaled(kVipClose, dpi);
    owner.Took(WM_CLOSEVIPMSG);
    SendMessageW(vip.GetSafeHwnd(), WM_MOUSEMOVE, 0, At(close));
    SendMessageW(vip.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(close));
    SendMessageW(vip.GetSafeHwnd(), WM_LBUTTONUP, 0, At(close));
    EXPECT_TRUE(owner.Took(WM_CLOSEVIPMSG));
  }
  // For screenshots the pages are shown by the test browser control, which
  // draws them; otherwise they stay empty.
  void SetUp() override {
    if (std::getenv("QE_SCREENSHOT_DIR")) m_pages = std::make_unique<TestBrowserRegistration>();
  }
  void LoadForALook(CPageWnd& page, const std::wstring& path, bool navigate) {
    if (!m_pages) return;
    if (navigate) page.Browser().Navigate(PortalAddress(path));
    WaitForLoadedPage(GetCurrentProcessId(), path, 5000);
  }
  SIZE OwnerSize() {
    const RECT r = WindowRectOf(owner.GetSafeHwnd());
    return SIZE{r.right - r.left, r.bottom - r.top};
  }

  std::unique_ptr<TestBrowserRegistration> m_pages;  // before the windows, gone after them
  ClientSession session;
  Owner owner;
};
}  // namespace

TEST_F(ScaledPageWindows, OpenScaledOverTheGameWindow) {
  REQUIRE_SCALED_DISPLAY();
  const int dpi = ExpectedDpi();
  const SIZE game = OwnerSize();
  const SIZE jihuo = ScaleSizeToDpi(CJihuoWnd::kSize96, dpi);
  const SIZE vip = ScaleSizeToDpi(kVipSize96, dpi);
  {
    CJihuoWnd page(&owner, session, L"tag");
    ExpectPlaced(page, CJihuoWnd::kSize96, CentredOver(game, jihuo), RECT{0, 0, jihuo.cx, jihuo.cy}, dpi);
    LoadForALook(page, L"/game/s/jihuo/", false);
    ShowForALook({owner.GetSafeHwnd(), page.GetSafeHwnd()}, L"activation");
  }
  {
    CPayWnd page(&owner, session, L"tag");
    const SIZE pay = ScaleSizeToDpi(CPayWnd::kSize96, dpi);
    ExpectPlaced(page, CPayWnd::kSize96, POINT{game.cx - ScaleToDpi(400, dpi), ScaleToDpi(40, dpi)},
                 RECT{0, 0, pay.cx, pay.cy}, dpi);
    LoadForALook(page, L"/game/s/pay/", true);
    ShowForALook({owner.GetSafeHwnd(), page.GetSafeHwnd()}, L"pay");
  }
  CVipmsgWnd page(m_pages ? PortalAddress(L"/cs/chat?site=1&group=VIPkefu&visitor=1") : L"about:blank", &owner, session, 0);
  LoadForALook(page, L"/cs/chat", false);
  ExpectPlaced(page, kVipSize96, CentredOver(game, vip), RECT{0, ScaleToDpi(30, dpi), vip.cx, vip.cy}, dpi);
  page.OnDialogBoxTopInfo(L"\u5C0F\u7F8E|\u5728\u7EBF|sig");  // a title to look at
  ShowForALook({owner.GetSafeHwnd(), page.GetSafeHwnd()}, L"vip");
  ExpectVipCloseAnswers(page, dpi);
}

// Runs on any display.
TEST_F(ScaledPageWindows, ADpiChangeLaysThemOutAgainAtTheSuggestedRectangle) {
  const int dpi = SystemDpi() == 120 ? 144 : 120;
  CVipmsgWnd vip(L"about:blank", &owner, session, 0);
  CPayWnd pay(&owner, session, L"tag");
  const SIZE vipSize = ScaleSizeToDpi(kVipSize96, dpi);
  const RECT work = MonitorWorkAreaOf(owner.GetSafeHwnd());
  RECT suggested{work.left + 5, work.top + 7, work.left + 5 + vipSize.cx, work.top + 7 + vipSize.cy};
  ASSERT_LE(suggested.bottom, work.bottom);  // it fits, so the suggestion stands
  SendMessageW(vip.GetSafeHwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  const RECT inOwner = InClient(owner.GetSafeHwnd(), suggested);
  ExpectPlaced(vip, kVipSize96, POINT{inOwner.left, inOwner.top}, RECT{0, ScaleToDpi(30, dpi), vipSize.cx, vipSize.cy},
               dpi);
  ExpectVipCloseAnswers(vip, dpi);

  // The pay window keeps its place over the game at the new scale.
  RECT paySuggested{0, 0, ScaleToDpi(238, dpi), ScaleToDpi(270, dpi)};
  SendMessageW(pay.GetSafeHwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&paySuggested));
  pay.PlaceOverGame(owner.GetSafeHwnd());
  const SIZE game = OwnerSize();
  ExpectPlaced(pay, CPayWnd::kSize96, POINT{game.cx - ScaleToDpi(400, dpi), ScaleToDpi(40, dpi)},
               RECT{0, 0, ScaleToDpi(238, dpi), ScaleToDpi(270, dpi)}, dpi);

  // When the game window changes its DPI its page windows follow it and take
  // their places over it again.
  SendMessageW(pay.GetSafeHwnd(), WM_DPICHANGED_AFTERPARENT, 0, 0);
  const int display = SystemDpi();
  ExpectPlaced(pay, CPayWnd::kSize96, POINT{game.cx - ScaleToDpi(400, display), ScaleToDpi(40, display)},
               RECT{0, 0, ScaleToDpi(238, display), ScaleToDpi(270, display)}, display);
}

// A scale at which the VIP window would outgrow the screen gives way to the
// largest that fits, never less than 1x.
TEST_F(ScaledPageWindows, AWindowThatWouldOutgrowTheScreenTakesTheLargestScaleThatFits) {
  CVipmsgWnd vip(L"about:blank", &owner, session, 0);
  const RECT work = MonitorWorkAreaOf(owner.GetSafeHwnd());
  const int tooLarge = 4 * 96;  // 3324 x 2692: more than any test screen
  RECT suggested{work.left, work.top, work.left + ScaleToDpi(831, tooLarge), work.top + ScaleToDpi(673, tooLarge)};
  SendMessageW(vip.GetSafeHwnd(), WM_DPICHANGED, MAKEWPARAM(tooLarge, tooLarge), reinterpret_cast<LPARAM>(&suggested));
  const int fitted = vip.Dpi();
  EXPECT_GE(fitted, 96);
  EXPECT_LT(fitted, tooLarge);
  const RECT now = WindowRectOf(vip.GetSafeHwnd());
  EXPECT_EQ(now.right - now.left, ScaleToDpi(831, fitted));
  EXPECT_EQ(now.bottom - now.top, ScaleToDpi(673, fitted));
  EXPECT_LE(now.right - now.left, work.right - work.left);
  EXPECT_LE(now.bottom - now.top, work.bottom - work.top);
  // One DPI more would not have fitted.
  EXPECT_TRUE(ScaleToDpi(831, fitted + 1) > work.right - work.left ||
              ScaleToDpi(673, fitted + 1) > work.bottom - work.top);
  ExpectVipCloseAnswers(vip, fitted);
}
