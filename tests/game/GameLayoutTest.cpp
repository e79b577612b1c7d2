// The game window's arithmetic, without a window.
#include <gtest/gtest.h>

#include "GameLayout.h"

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

TEST(GameLayout, LoadGameNavigationAndTitle) {
  EXPECT_EQ(LoadGameTarget(L"client://loadgame/?u=http://g.example/play?s=1").value(), L"http://g.example/play?s=1");
  EXPECT_FALSE(LoadGameTarget(L"client://loadgame/x").has_value());  // not again: it would loop
  EXPECT_FALSE(LoadGameTarget(L"http://g.example/play?s=1").has_value());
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
