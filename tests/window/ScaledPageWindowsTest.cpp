// The page windows (activation, pay, VIP customer service) over a stand-in
// game window on a scaled display, and after a change of DPI. Their pages
// are not loaded; what is checked is where the windows, their browsers and
// the VIP caption's close button stand.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "AppMessages.h"
#include "DisplayScale.h"
#include "Dpi.h"
#include "GdiplusTest.h"
#include "JihuoWnd.h"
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

// The centre of the VIP caption's close button in the design.
constexpr POINT kVipClose{811, 12};

class Owner : public CWnd {
 public:
  Owner() {
    const std::wstring cls = RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW),
                                              reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
    CreateEx(0, cls, L"game", WS_POPUP, 100, 50, 1600, 1000, nullptr, nullptr);
  }
  ~Owner() override {
    if (m_hWnd) DestroyWindow();
  }
  bool Took(UINT message) {
    MSG msg;
    return PeekMessageW(&msg, m_hWnd, message, message, PM_REMOVE) != 0;
  }
};

class ScaledPageWindows : public GdiplusTest {
 protected:
  static void SetUpTestSuite() {
    GdiplusTest::SetUpTestSuite();
    OleInitialize(nullptr);
  }
  static void TearDownTestSuite() {
    OleUninitialize();
    GdiplusTest::TearDownTestSuite();
  }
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
    const RECT b = InClient(hwnd, WindowRectOf(page.Browser().GetSafeHwnd()));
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
  SIZE OwnerSize() {
    const RECT r = WindowRectOf(owner.GetSafeHwnd());
    return SIZE{r.right - r.left, r.bottom - r.top};
  }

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
    CJihuoWnd page(&owner, L"tag");
    ExpectPlaced(page, CJihuoWnd::kSize96, CentredOver(game, jihuo), RECT{0, 0, jihuo.cx, jihuo.cy}, dpi);
  }
  {
    CPayWnd page(&owner, L"tag");
    const SIZE pay = ScaleSizeToDpi(CPayWnd::kSize96, dpi);
    ExpectPlaced(page, CPayWnd::kSize96, POINT{game.cx - ScaleToDpi(400, dpi), ScaleToDpi(40, dpi)},
                 RECT{0, 0, pay.cx, pay.cy}, dpi);
  }
  CVipmsgWnd page(L"about:blank", &owner, 0);
  ExpectPlaced(page, kVipSize96, CentredOver(game, vip), RECT{0, ScaleToDpi(30, dpi), vip.cx, vip.cy}, dpi);
  ExpectVipCloseAnswers(page, dpi);
}

// Runs on any display.
TEST_F(ScaledPageWindows, ADpiChangeLaysThemOutAgainAtTheSuggestedRectangle) {
  const int dpi = SystemDpi() == 120 ? 144 : 120;
  CVipmsgWnd vip(L"about:blank", &owner, 0);
  CPayWnd pay(&owner, L"tag");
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
}

// A scale at which the VIP window would outgrow the screen gives way to the
// largest that fits, never less than 1x.
TEST_F(ScaledPageWindows, AWindowThatWouldOutgrowTheScreenTakesTheLargestScaleThatFits) {
  CVipmsgWnd vip(L"about:blank", &owner, 0);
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
