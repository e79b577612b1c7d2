// The game window on a display of its own DPI: opened at the size the
// display allows, with the title bar, resize bands and images at that DPI,
// and laid out again when a DPI change arrives. The GameWindowAtDpi tests
// run on the ordinary test display (96 DPI, 1920 x 1080) and again on
// scaled displays and displays with a task bar (qe_add_dpi_test in
// tests/CMakeLists.txt).
#include "GameWindowFixture.h"

#include "DisplayScale.h"

#include "MessageBoxAnswerer.h"
#include "SkinImage.h"
#include "TestBrowser.h"
#include "skin_ids.h"

namespace {
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
SIZE ClientSize(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return SIZE{r.right, r.bottom};
}

// What a player sees on each test display: the DPI the window takes and its
// rectangle on the screen. Task bars are rows along the bottom.
struct Display {
  int dpi, width, height, taskbar;
  int windowDpi;
  RECT window;
};
constexpr Display kDisplays[] = {
    {96, 1920, 1080, 0, 96, {310, 111, 1610, 931}},
    {144, 2560, 1440, 0, 144, {305, 77, 2255, 1307}},
    {192, 3840, 2160, 0, 192, {620, 223, 3220, 1863}},
    // 1950 x 1230 would not fit: the largest DPI that fits.
    {144, 1920, 1080, 0, 126, {107, 0, 1813, 1076}},
    // At 96 DPI a task bar changes nothing: size and place come from the
    // whole screen (on 1280 x 800 its width and its height less 80).
    {96, 1920, 1080, 40, 96, {310, 111, 1610, 931}},
    {96, 1280, 800, 40, 96, {0, 21, 1280, 741}},
    // Scaled, the work area above the task bar is what the window fits.
    {144, 1920, 1080, 40, 121, {140, 0, 1779, 1034}},
    {192, 3840, 2160, 40, 192, {620, 203, 3220, 1843}},
};
}  // namespace

class GameWindowAtDpi : public GameWindow {
 protected:
  // The title bar, the browser, the resize bands and the images of the open
  // game window agree with a layout at `dpi`.
  void ExpectLaidOutAt(int dpi) {
    CVurerGame& game = *main->GameWnd();
    const auto S = [dpi](int v) { return ScaleToDpi(v, dpi); };
    EXPECT_EQ(game.Dpi(), dpi);
    const SIZE client = ClientSize(Game());
    EXPECT_EQ(game.Width(), client.cx);
    const TitleBarRects want = LayoutTitleBar(client.cx, StandardGameSkinSizes(), game.TrialShown(), false, dpi);
    const struct {
      GameItem item;
      RECT rect;
      UINT image;
    } items[] = {
        {kItemPay, want.pay, IDP_GAME_PAY},       {kItemServer, want.server, IDP_GAME_SERVER_SELECT},
        {kItemClear, want.clear, IDP_GAME_CLEAR_CACHE}, {kItemBoss, want.boss, IDP_GAME_BOSS_KEY},
        {kItemMinimise, want.minimise, IDP_GAME_MINIMIZE}, {kItemMaximise, want.maximise, IDP_GAME_MAXIMIZE},
        {kItemClose, want.close, IDP_GAME_CLOSE},
    };
    for (const auto& i : items) {
      EXPECT_TRUE(Same(Item(i.item), i.rect)) << i.item << ": " << Show(Item(i.item)) << " at " << dpi;
      const SIZE image = game.ItemImageSize(i.item);
      const SIZE scaled = ScaledSkinSize(i.image, {}, dpi);
      EXPECT_EQ(image.cx, scaled.cx) << i.item;
      EXPECT_EQ(image.cy, scaled.cy) << i.item;
    }
    EXPECT_EQ(Item(kItemClose).right, client.cx - S(7));
    EXPECT_EQ(Item(kItemClose).bottom - Item(kItemClose).top, S(25));
    EXPECT_TRUE(Same(game.Rects().caption, {0, 0, want.caption.right, S(30)}));
    // The title's pixel height follows the DPI (13 pixels at 96, one more
    // with the fallback family).
    EXPECT_GE(game.TitleFontHeight(), 13.0f * dpi / 96 - 0.5f);
    EXPECT_LE(game.TitleFontHeight(), 14.0f * dpi / 96 + 0.5f);

    HWND browser = GetDlgItem(Game(), kGameBrowserId);
    ASSERT_NE(browser, nullptr);
    RECT b = WindowRect(browser);
    MapWindowPoints(nullptr, Game(), reinterpret_cast<POINT*>(&b), 2);
    EXPECT_TRUE(Same(b, {S(2), S(40), client.cx - S(2), client.cy - S(2)})) << Show(b);

    MINMAXINFO info{};
    SendMessageW(Game(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, S(1050));
    EXPECT_EQ(info.ptMinTrackSize.y, S(700));

    // The resize bands, from outside, at their scaled depths.
    const RECT r = WindowRect(Game());
    const LONG midX = r.left + S(600), midY = r.top + S(400);
    const struct {
      POINT screen;
      LRESULT hit;
    } bands[] = {
        {{r.left + S(3) - 1, midY}, HTLEFT},       {{r.left + S(3), midY}, HTCLIENT},
        {{r.right - S(3), midY}, HTRIGHT},         {{r.right - S(3) - 1, midY}, HTCLIENT},
        {{midX, r.top + S(4) - 1}, HTTOP},         {{midX, r.top + S(4)}, HTCLIENT},
        {{midX, r.bottom - S(3)}, HTBOTTOM},       {{midX, r.bottom - S(3) - 1}, HTCLIENT},
        {{r.left + S(3) - 1, r.top + S(3) - 1}, HTTOPLEFT},
        {{r.right - 1, r.bottom - 1}, HTBOTTOMRIGHT},
    };
    for (const auto& band : bands) {
      EXPECT_EQ(SendMessageW(Game(), WM_NCHITTEST, 0, At(band.screen)), band.hit)
          << band.screen.x - r.left << "," << band.screen.y - r.top << " at " << dpi;
    }
  }
};

TEST_F(GameWindowAtDpi, OpensScaledWithItsTitleBarAndBandsAtTheDisplaysDpi) {
  if (ExpectedDpi()) {
    ASSERT_EQ(SystemDpi(), ExpectedDpi()) << "the display does not have the DPI";
  }
  REQUIRE_EXPECTED_TASKBAR();
  const int dpi = SystemDpi();
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const Display* display = nullptr;
  for (const Display& d : kDisplays) {
    if (d.dpi == dpi && d.width == sw && d.height == sh && d.taskbar == TaskbarRows()) display = &d;
  }
  ASSERT_NE(display, nullptr) << "no expectations for a " << sw << "x" << sh << " display at " << dpi
                              << " DPI with a task bar of " << TaskbarRows();
  TestBrowserRegistration testBrowser;
  ASSERT_TRUE(testBrowser.Registered());
  OpenGame();
  EXPECT_TRUE(Same(WindowRect(Game()), display->window)) << Show(WindowRect(Game()));
  ExpectLaidOutAt(display->windowDpi);
  // The game is drawn for 96 DPI: zoomed to the window's scale once loaded.
  HWND view = WaitForLoadedPage(GetCurrentProcessId(), L"/game/play/");
  ASSERT_NE(view, nullptr) << "the game page did not load";
  EXPECT_EQ(OpticalZoom(view), MulDiv(100, display->windowDpi, 96));

  // A button answers at its scaled rectangle: just inside its lower left
  // corner, which at 96 DPI would be left of it.
  const auto corner = [&](GameItem item) { return POINT{Item(item).left + 1, Item(item).bottom - 1}; };
  {
    MessageBoxAnswerer cancel(IDCANCEL);
    Move(corner(kItemClose));
    SendMessageW(Game(), WM_LBUTTONDOWN, MK_LBUTTON, At(corner(kItemClose)));
    SendMessageW(Game(), WM_LBUTTONUP, 0, At(corner(kItemClose)));
    Pump();
    EXPECT_EQ(cancel.Seen().size(), 1u);
  }
  Move(corner(kItemPay));
  EXPECT_EQ(main->GameWnd()->Hover(), kItemPay);
  Move(corner(kItemMinimise));
  SendMessageW(Game(), WM_LBUTTONDOWN, MK_LBUTTON, At(corner(kItemMinimise)));
  SendMessageW(Game(), WM_LBUTTONUP, 0, At(corner(kItemMinimise)));
  EXPECT_TRUE(IsIconic(Game()));
}

// The system's DPI change (sent by hand: the test display never sends one)
// re-lays the window out at the rectangle it suggests, with images, font,
// bands and minimum size for the new DPI; a maximised window keeps filling
// the work area.
TEST_F(GameWindowAtDpi, DpiChangeLaysItOutAgainAtTheSuggestedRectangle) {
  TestBrowserRegistration testBrowser;
  ASSERT_TRUE(testBrowser.Registered());
  OpenGame();
  HWND view = WaitForLoadedPage(GetCurrentProcessId(), L"/game/play/");
  ASSERT_NE(view, nullptr) << "the game page did not load";
  const struct {
    int dpi;
    RECT suggested;
  } changes[] = {
      {144, {20, 10, 1620, 1060}},
      {192, {0, 0, 1800, 1000}},
      {120, {100, 50, 1725, 1075}},
      {96, {310, 111, 1610, 931}},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.dpi);
    RECT suggested = change.suggested;
    SendMessageW(Game(), WM_DPICHANGED, MAKEWPARAM(change.dpi, change.dpi), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_TRUE(Same(WindowRect(Game()), change.suggested)) << Show(WindowRect(Game()));
    ExpectLaidOutAt(change.dpi);
    EXPECT_EQ(OpticalZoom(view), MulDiv(100, change.dpi, 96)) << "the game page's zoom";
  }
  // A suggestion larger than the monitor: the window stays on it, laid out
  // at the DPI it fits at.
  const RECT work = MonitorWorkAreaOf(Game());
  RECT tooLarge{work.left + 100, work.top + 100, work.left + 100 + 2 * 1950, work.top + 100 + 2 * 1230};
  const GamePlacement fitted = PlaceOnDpiChange(288, tooLarge, work);
  SendMessageW(Game(), WM_DPICHANGED, MAKEWPARAM(288, 288), reinterpret_cast<LPARAM>(&tooLarge));
  const RECT r = WindowRect(Game());
  EXPECT_TRUE(Same(r, fitted.rect)) << Show(r);
  EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom);
  EXPECT_LT(fitted.dpi, 288);
  ExpectLaidOutAt(fitted.dpi);

  Click(kItemMaximise);
  ASSERT_TRUE(IsZoomed(Game()));
  RECT suggested{100, 100, 900, 700};
  SendMessageW(Game(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_TRUE(Same(WindowRect(Game()), MonitorWorkAreaOf(Game()))) << Show(WindowRect(Game()));
  EXPECT_EQ(main->GameWnd()->Dpi(), 144);
  EXPECT_EQ(Item(kItemClose).right, main->GameWnd()->Width() - ScaleToDpi(7, 144));
}
