// The game window's arithmetic, without a window.
#include <gtest/gtest.h>

#include "GameLayout.h"

#include <cstdlib>
#include <iterator>

namespace {
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

TEST(GameLayout, SizeAndOriginOnScreens) {
  struct Case {
    int sw, sh;
    SIZE size;
    POINT origin;
  } cases[] = {
      {1920, 1080, {1300, 820}, {310, 111}},
      {1280, 800, {1280, 720}, {0, 21}},
      {1300, 820, {1300, 820}, {0, -18}},
      {1299, 819, {1299, 739}, {0, 21}},
      {1024, 768, {1024, 688}, {0, 21}},
      {2560, 1440, {1300, 820}, {630, 291}},
  };
  for (const Case& c : cases) {
    const SIZE size = GameWindowSize(c.sw, c.sh);
    EXPECT_EQ(size.cx, c.size.cx) << c.sw << "x" << c.sh;
    EXPECT_EQ(size.cy, c.size.cy) << c.sw << "x" << c.sh;
    const POINT at = GameWindowOrigin(c.sw, c.sh, size);
    EXPECT_EQ(at.x, c.origin.x) << c.sw << "x" << c.sh;
    EXPECT_EQ(at.y, c.origin.y) << c.sw << "x" << c.sh;
  }
}

TEST(GameLayout, TitleBarOfTheStandardSkin) {
  const TitleBarRects r = LayoutTitleBar(1300, StandardGameSkinSizes(), false, false);
  EXPECT_TRUE(Same(r.pay, {909, 9, 984, 31}));
  EXPECT_TRUE(Same(r.server, {989, 9, 1054, 31}));
  EXPECT_TRUE(Same(r.clear, {1059, 9, 1134, 31}));
  EXPECT_TRUE(Same(r.boss, {1139, 9, 1204, 31}));
  EXPECT_TRUE(Same(r.minimise, {1212, 7, 1237, 32}));
  EXPECT_TRUE(Same(r.maximise, {1240, 7, 1265, 32}));
  EXPECT_TRUE(Same(r.close, {1268, 7, 1293, 32}));
  EXPECT_TRUE(Same(r.caption, {0, 0, 904, 30}));  // 5 left of pay
  EXPECT_TRUE(Same(r.trial, kEmptyRect));
  EXPECT_TRUE(Same(r.vip, kEmptyRect));
}

TEST(GameLayout, CaptionEndsLeftOfTheLeftmostPlacedButton) {
  struct Case {
    int width;
    bool trial, vip;
    RECT trialRect, vipRect;
    LONG captionRight;
  } cases[] = {
      {1300, true, false, {768, 9, 904, 31}, kEmptyRect, 763},
      {1300, false, true, kEmptyRect, {829, 9, 904, 31}, 824},
      {1300, true, true, {768, 9, 904, 31}, {688, 9, 763, 31}, 683},
      {1100, true, false, {568, 9, 704, 31}, kEmptyRect, 563},
  };
  for (const Case& c : cases) {
    const TitleBarRects r = LayoutTitleBar(c.width, StandardGameSkinSizes(), c.trial, c.vip);
    EXPECT_TRUE(Same(r.trial, c.trialRect)) << c.width << c.trial << c.vip;
    EXPECT_TRUE(Same(r.vip, c.vipRect)) << c.width << c.trial << c.vip;
    EXPECT_EQ(r.caption.right, c.captionRight) << c.width << c.trial << c.vip;
    EXPECT_EQ(r.close.right, c.width - 7);
  }
}

TEST(GameLayout, ResizeBandsAndCursors) {
  const RECT client{0, 0, 1300, 820};
  struct Case {
    POINT pt;
    LRESULT hit;
    const wchar_t* cursor;
    UINT command;
  } cases[] = {
      {{0, 819}, HTBOTTOMLEFT, IDC_SIZENESW, 0xF007}, {{0, 0}, HTTOPLEFT, IDC_SIZENWSE, 0xF004},
      {{1299, 0}, HTTOPRIGHT, IDC_SIZENESW, 0xF005},  {{1299, 819}, HTBOTTOMRIGHT, IDC_SIZENWSE, 0xF008},
      {{2, 400}, HTLEFT, IDC_SIZEWE, 0xF001},         {{3, 400}, HTNOWHERE, IDC_ARROW, 0},
      {{600, 3}, HTTOP, IDC_SIZENS, 0xF003},          {{600, 4}, HTNOWHERE, IDC_ARROW, 0},
      {{600, 817}, HTBOTTOM, IDC_SIZENS, 0xF006},     {{600, 816}, HTNOWHERE, IDC_ARROW, 0},
      {{1297, 400}, HTRIGHT, IDC_SIZEWE, 0xF002},     {{1296, 400}, HTNOWHERE, IDC_ARROW, 0},
  };
  for (const Case& c : cases) {
    const LRESULT hit = GameHitTest(c.pt, client);
    EXPECT_EQ(hit, c.hit) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(CursorForHit(hit), c.cursor) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(SysCommandForHit(hit), c.command) << c.pt.x << "," << c.pt.y;
  }
  EXPECT_EQ(SysCommandForHit(HTCAPTION), 0xF014u);
}

// The window's place at a monitor's DPI. At 96 DPI it follows the whole
// screen, whatever the task bar takes. Scaled: at the monitor's DPI where
// it fits the work area, at the largest DPI that fits where it does not,
// at 96 with the smaller-screen size where not even that fits; always
// inside the work area.
TEST(GameLayout, PlacementAtTheMonitorsDpi) {
  constexpr RECT k1080p{0, 0, 1920, 1080};
  struct Case {
    int monitorDpi;
    RECT screen, work;
    int dpi;
    RECT rect;
  } cases[] = {
      {96, k1080p, k1080p, 96, {310, 111, 1610, 931}},
      // A task bar at the bottom, or at the top, changes nothing at 96 DPI.
      {96, k1080p, {0, 0, 1920, 1040}, 96, {310, 111, 1610, 931}},
      {96, k1080p, {0, 40, 1920, 1080}, 96, {310, 111, 1610, 931}},
      // The smaller-screen size comes from the screen, not the work area.
      {96, {0, 0, 1280, 800}, {0, 0, 1280, 760}, 96, {0, 21, 1280, 741}},
      {96, {0, 0, 1024, 768}, {0, 0, 1024, 728}, 96, {0, 21, 1024, 709}},
      // A monitor left of the primary one.
      {96, {-1600, 0, 0, 900}, {-1600, 0, 0, 860}, 96, {-1450, 21, -150, 841}},
      // Exactly 1300 x 820, and 20 rows more: the bare rule would put the top
      // 18 and 8 pixels above the screen.
      {96, {0, 0, 1300, 820}, {0, 0, 1300, 820}, 96, {0, 0, 1300, 820}},
      {96, {0, 0, 1300, 840}, {0, 0, 1300, 800}, 96, {0, 0, 1300, 820}},
      {120, k1080p, k1080p, 120, {147, 4, 1772, 1029}},
      {144, {0, 0, 2560, 1440}, {0, 0, 2560, 1440}, 144, {305, 77, 2255, 1307}},
      {192, {0, 0, 3840, 2160}, {0, 0, 3840, 2160}, 192, {620, 223, 3220, 1863}},
      {192, {0, 0, 3840, 2160}, {0, 0, 3840, 2120}, 192, {620, 203, 3220, 1843}},
      // 1950 x 1230 does not fit: 126 DPI does (1706 x 1076), and the room
      // for a task bar above the middle would push it over the top.
      {144, k1080p, k1080p, 126, {107, 0, 1813, 1076}},
      // A 1080p laptop at 150 % with its task bar.
      {144, k1080p, {0, 0, 1920, 1040}, 121, {140, 0, 1779, 1034}},
      // A monitor left of the primary one.
      {120, {-1600, 100, 0, 1000}, {-1600, 100, 0, 1000}, 105, {-1511, 100, -89, 997}},
      // Too small even at 96: the smaller-screen size of the work area.
      {192, {0, 0, 1280, 720}, {0, 0, 1280, 720}, 96, {0, 21, 1280, 661}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.monitorDpi << " dpi on " << c.screen.right - c.screen.left << "x"
                                    << c.screen.bottom - c.screen.top << ", work area "
                                    << c.work.right - c.work.left << "x" << c.work.bottom - c.work.top);
    const GamePlacement p = PlaceGameWindow(c.monitorDpi, c.screen, c.work);
    EXPECT_EQ(p.dpi, c.dpi);
    EXPECT_TRUE(Same(p.rect, c.rect)) << p.rect.left << "," << p.rect.top << "," << p.rect.right << ","
                                      << p.rect.bottom;
  }
}

// A DPI change keeps the system's suggestion where it fits the monitor it
// lands on; where not, the window keeps its 96-DPI size at the largest DPI
// that fits, moved inside the work area.
TEST(GameLayout, PlacementOnADpiChange) {
  struct Case {
    int dpi;
    RECT suggested, work;
    int placedDpi;
    RECT rect;
  } cases[] = {
      {144, {20, 10, 1620, 1060}, {0, 0, 1920, 1080}, 144, {20, 10, 1620, 1060}},
      {96, {-1500, 200, -200, 1020}, {-1600, 0, 0, 1080}, 96, {-1500, 200, -200, 1020}},
      // 1300 x 820 at 144 on a 1080p laptop with its task bar.
      {144, {465, 166, 2415, 1396}, {0, 0, 1920, 1040}, 121, {281, 6, 1920, 1040}},
      // Onto a monitor right of the primary one.
      {192, {2020, 50, 4620, 1690}, {1920, 0, 3840, 1080}, 126, {2020, 4, 3726, 1080}},
      // Too large even at 96: as large as the work area.
      {120, {0, 0, 2000, 1200}, {0, 0, 1280, 720}, 96, {0, 0, 1280, 720}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, suggested " << c.suggested.right - c.suggested.left << "x"
                                    << c.suggested.bottom - c.suggested.top);
    const GamePlacement p = PlaceOnDpiChange(c.dpi, c.suggested, c.work);
    EXPECT_EQ(p.dpi, c.placedDpi);
    EXPECT_TRUE(Same(p.rect, c.rect)) << p.rect.left << "," << p.rect.top << "," << p.rect.right << ","
                                      << p.rect.bottom;
  }
}

// Every title-bar rectangle at 96, 120, 144 and 192 DPI, from its 96-DPI
// place: the right edge keeps its scaled distance from the window's right
// edge, the size is the scaled image cell exactly (so nothing is stretched),
// and the left edge is within a pixel of its scaled place.
TEST(GameLayout, TitleBarScalesFromItsPlacesAt96Dpi) {
  struct Item {
    const char* name;
    RECT TitleBarRects::*rect;
    RECT at96;  // in a window 1300 wide, trial and VIP buttons shown
  } items[] = {
      {"pay", &TitleBarRects::pay, {909, 9, 984, 31}},
      {"server", &TitleBarRects::server, {989, 9, 1054, 31}},
      {"clear", &TitleBarRects::clear, {1059, 9, 1134, 31}},
      {"boss", &TitleBarRects::boss, {1139, 9, 1204, 31}},
      {"minimise", &TitleBarRects::minimise, {1212, 7, 1237, 32}},
      {"maximise", &TitleBarRects::maximise, {1240, 7, 1265, 32}},
      {"close", &TitleBarRects::close, {1268, 7, 1293, 32}},
      {"trial", &TitleBarRects::trial, {768, 9, 904, 31}},
      {"vip", &TitleBarRects::vip, {688, 9, 763, 31}},
      {"logo", &TitleBarRects::logo, {10, 5, 58, 34}},
  };
  for (int dpi : {96, 120, 144, 192}) {
    const auto S = [dpi](int v) { return ScaleToDpi(v, dpi); };
    const int width = S(1300);
    const TitleBarRects r = LayoutTitleBar(width, StandardGameSkinSizes(), true, true, dpi);
    for (const Item& item : items) {
      SCOPED_TRACE(testing::Message() << item.name << " at " << dpi);
      const RECT& got = r.*item.rect;
      const RECT& was = item.at96;
      const bool fromLeft = item.rect == &TitleBarRects::logo;
      const auto place = [&](LONG x96) { return fromLeft ? S(x96) : width - S(1300 - x96); };
      EXPECT_EQ(got.right - got.left, S(was.right - was.left));
      EXPECT_EQ(got.bottom - got.top, S(was.bottom - was.top));
      EXPECT_EQ(got.top, S(was.top));
      EXPECT_EQ(fromLeft ? got.left : got.right, place(fromLeft ? was.left : was.right));
      EXPECT_LE(std::abs((fromLeft ? got.right : got.left) - place(fromLeft ? was.right : was.left)), 1);
    }
    EXPECT_TRUE(Same(r.caption, {0, 0, width - S(1300 - 683), S(30)})) << dpi;
    EXPECT_EQ(r.title.left, S(100));
    EXPECT_EQ(r.title.right, r.caption.right);
    // Nothing overlaps its neighbour.
    const RECT order[] = {r.vip, r.trial, r.pay, r.server, r.clear, r.boss, r.minimise, r.maximise, r.close};
    for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1].right, order[i].left) << dpi << " " << i;
  }
  // Measured once by hand at 144 DPI (a 1950-pixel window).
  const TitleBarRects r144 = LayoutTitleBar(1950, StandardGameSkinSizes(), false, false, 144);
  EXPECT_TRUE(Same(r144.close, {1901, 11, 1939, 49}));
  EXPECT_TRUE(Same(r144.pay, {1363, 14, 1476, 47}));
  EXPECT_EQ(r144.caption.right, 1356);
}

// The resize bands, the minimum size and the browser's place, scaled.
TEST(GameLayout, FrameScalesWithTheDpi) {
  for (int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(dpi);
    const auto S = [dpi](int v) { return ScaleToDpi(v, dpi); };
    const LONG R = S(1300), B = S(820);
    const LONG in = S(3), out = S(2);
    const struct {
      POINT pt;
      LRESULT hit;
    } cases[] = {
        {{in - 1, 400}, HTLEFT},          {{in, 400}, HTNOWHERE},
        {{-in, 400}, HTLEFT},             {{R - in, 400}, HTRIGHT},
        {{R - in - 1, 400}, HTNOWHERE},   {{600, S(4) - 1}, HTTOP},
        {{600, S(4)}, HTNOWHERE},         {{600, B - in}, HTBOTTOM},
        {{600, B - in - 1}, HTNOWHERE},   {{in - 1, in - 1}, HTTOPLEFT},
        {{in - 1, in}, HTLEFT},           {{R + out - 1, -in}, HTTOPRIGHT},
        {{R + out, 0}, HTNOWHERE},        {{R + out - 1, B + out - 1}, HTBOTTOMRIGHT},
        {{-in, B + out - 1}, HTBOTTOMLEFT}, {{0, B + out}, HTNOWHERE},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(GameHitTest(c.pt, RECT{0, 0, R, B}, dpi), c.hit) << c.pt.x << "," << c.pt.y;
    }
    const SIZE least = GameMinTrackSize(dpi);
    EXPECT_EQ(least.cx, S(1050));
    EXPECT_EQ(least.cy, S(700));
    EXPECT_TRUE(Same(GameBrowserRect(R, B, dpi), {S(2), S(40), R - S(2), B - S(2)}));
    EXPECT_EQ(GameCaptionHeight(dpi), S(30));
  }
  EXPECT_TRUE(Same(GameBrowserRect(1100, 750, 96), {2, 40, 1098, 748}));
  EXPECT_TRUE(Same(GameBrowserRect(1950, 1230, 144), {3, 60, 1947, 1227}));
}

TEST(GameLayout, LoadGameNavigationAndTitle) {
  const struct {
    const wchar_t* url;
    const wchar_t* target;  // null: nothing is loaded
  } cases[] = {
      {L"client://loadgame/?u=http://g.example/play?s=1", L"http://g.example/play?s=1"},
      {L"client://loadgame?to=https://g.example/play", L"https://g.example/play"},
      {L"client://loadgame?a=https://g.example/&b=http://h.example/", L"https://g.example/&b=http://h.example/"},
      // Without a web address after it, or leading back to a loader, nothing.
      {L"client://loadgame/x", nullptr},
      {L"client://loadgame", nullptr},
      {L"client://loadgame?to=http://g.example/client://loadgame", nullptr},
      {L"client://loadgame?to=http:client://loadgame", nullptr},
      {L"client://loadgame?to=http:", nullptr},
      {L"client://loadgame?to=http://user@g.example/", nullptr},
      {L"client://loadgame?to=file:///C:/a.exe", nullptr},
      {L"http://g.example/?next=client://loadgame", nullptr},
      {L"http://g.example/play?s=1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto target = LoadGameTarget(c.url);
    if (c.target) {
      ASSERT_TRUE(target.has_value());
      EXPECT_EQ(*target, c.target);
    } else {
      EXPECT_FALSE(target.has_value());
    }
  }
  EXPECT_EQ(GameTitleText(L""), L"");
  EXPECT_EQ(GameTitleText(L"S1"), L"ZanduSablor--S1(F9\u5237\u65B0)");
}

TEST(GameLayout, SpinnerRunsZeroToSevenThenOneToSeven) {
  std::vector<int> cells;
  for (long tick = 0; tick < 22; ++tick) cells.push_back(SpinnerCell(tick));
  EXPECT_EQ(cells, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(SpinnerRoundEnds(7));
  EXPECT_TRUE(SpinnerRoundEnds(14));
  EXPECT_FALSE(SpinnerRoundEnds(8));
  EXPECT_EQ(TrialCell(19), 9);
}
