#include "Deployment.h"
#include "MainLayout.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <vector>

#include "BossKey.h"
#include "SkinImage.h"
#include "skin_ids.h"

namespace {
testing::AssertionResult SameRect(const RECT& actual, const RECT& expected) {
  if (EqualRect(&actual, &expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "{" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                     << actual.bottom << "}, expected {" << expected.left << ", " << expected.top
                                     << ", " << expected.right << ", " << expected.bottom << "}";
}
}  // namespace

TEST(MainLayout, ButtonsStandOnTheFaceAndTheSpareOneNowhere) {
  const MainButtonRects rects = MainButtonLayout();
  EXPECT_EQ(rects[kBtnClose].right - rects[kBtnClose].left, 29);
  EXPECT_EQ(rects[kBtnHome].right - rects[kBtnHome].left, 110);
  EXPECT_EQ(rects[kBtnHome].right, rects[kBtnService].left);  // home and service touch
  const POINT corner{-1, -1};
  EXPECT_FALSE(PtInRect(&rects[kBtnSpare], corner));
  EXPECT_TRUE(IsRectEmpty(&rects[kBtnSpare]));
}

TEST(MainLayout, LinksLeadToThePortalHosts) {
  const std::wstring site = std::wstring(L"http://") + deploy::kSiteHost;
  EXPECT_EQ(MainLinkUrl(kBtnHome), site + L"/");
  EXPECT_EQ(MainLinkUrl(kBtnPay), std::wstring(L"http://") + deploy::kPayHost + L"/?g=qe");
  EXPECT_EQ(MainLinkUrl(kBtnService), std::wstring(L"http://") + deploy::kPortalHost + L"/kefu/");
  EXPECT_EQ(MainLinkUrl(kBtnForum),
            std::wstring(L"http://") + deploy::kForumHost + L"/forum.php?mod=forumdisplay&fid=188");
  EXPECT_EQ(MainLinkUrl(kBtnClose), L"");
}

// Where the face's art has the buttons: a click elsewhere would miss them.
TEST(MainLayout, ButtonsSitWhereTheFaceDrawsThem) {
  struct Case {
    int button;
    RECT rect;
  };
  const Case cases[] = {
      {kBtnClose, {942, 123, 971, 152}},   {kBtnMinimise, {904, 110, 933, 139}},
      {kBtnHome, {322, 156, 432, 196}},    {kBtnService, {432, 156, 542, 196}},
      {kBtnPay, {636, 156, 746, 196}},     {kBtnForum, {757, 156, 867, 196}},
  };
  const MainButtonRects rects = MainButtonLayout();
  for (const Case& c : cases) EXPECT_TRUE(EqualRect(&rects[c.button], &c.rect)) << c.button;
}

// The 96-DPI face scaled: window size, page area (edges scaled) and buttons
// (corner and size scaled apart, so each is one art cell large).
TEST(MainLayout, ScalesTheFaceToEachDpi) {
  struct Case {
    int dpi;
    SIZE size;
    RECT page;
    std::array<RECT, kBtnSpare> buttons;  // close, minimise, home, pay, service, forum
  };
  const Case cases[] = {
      {96, {1132, 722}, {274, 205, 928, 619}, {{
          {942, 123, 971, 152},
          {904, 110, 933, 139},
          {322, 156, 432, 196},
          {636, 156, 746, 196},
          {432, 156, 542, 196},
          {757, 156, 867, 196},
      }}},
      {120, {1415, 903}, {343, 256, 1160, 774}, {{
          {1178, 154, 1214, 190},
          {1130, 138, 1166, 174},
          {403, 195, 541, 245},
          {795, 195, 933, 245},
          {541, 195, 679, 245},  // a pixel right of its scaled place, where the home link ends
          {946, 195, 1084, 245},
      }}},
      {144, {1698, 1083}, {411, 308, 1392, 929}, {{
          {1413, 185, 1457, 229},
          {1356, 165, 1400, 209},
          {483, 234, 648, 294},
          {954, 234, 1119, 294},
          {648, 234, 813, 294},
          {1136, 234, 1301, 294},
      }}},
      {192, {2264, 1444}, {548, 410, 1856, 1238}, {{
          {1884, 246, 1942, 304},
          {1808, 220, 1866, 278},
          {644, 312, 864, 392},
          {1272, 312, 1492, 392},
          {864, 312, 1084, 392},
          {1514, 312, 1734, 392},
      }}},
  };
  // One cell of each button's state strip.
  const std::pair<UINT, SIZE> art[kBtnSpare] = {
      {IDP_MAIN_CLOSE, {29, 87}}, {IDP_MAIN_MINIMIZE, {29, 87}}, {IDP_LINK_HOME, {110, 80}},
      {IDP_LINK_PAY, {110, 80}},  {IDP_LINK_SERVICE, {110, 80}}, {IDP_LINK_FORUM, {110, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI");
    const SIZE size = MainWindowSize(c.dpi);
    EXPECT_EQ(size.cx, c.size.cx);
    EXPECT_EQ(size.cy, c.size.cy);
    EXPECT_TRUE(SameRect(MainPageRect(c.dpi), c.page));
    const MainButtonRects rects = MainButtonLayout(c.dpi);
    for (int b = 0; b < kBtnSpare; ++b) {
      SCOPED_TRACE(b);
      EXPECT_TRUE(SameRect(rects[b], c.buttons[b]));
      const SIZE strip = ScaledSkinSize(art[b].first, art[b].second, c.dpi);
      const int cells = b <= kBtnMinimise ? 3 : 2;
      EXPECT_EQ(rects[b].right - rects[b].left, strip.cx);
      EXPECT_EQ(rects[b].bottom - rects[b].top, strip.cy / cells);
      EXPECT_EQ(strip.cy % cells, 0);
    }
    EXPECT_TRUE(IsRectEmpty(&rects[kBtnSpare]));
  }
}

// Rounding each button's corner and size apart must never let two buttons
// share a pixel (the one pixel would answer for both), at any DPI: those
// that touch at 96 DPI still touch, each keeps its art cell's size and all
// stay on the face.
TEST(MainLayout, NoTwoButtonsOverlapAtAnyDpi) {
  const MainButtonRects at96 = MainButtonLayout(kBaseDpi);
  for (int dpi = kBaseDpi; dpi <= 480; ++dpi) {
    SCOPED_TRACE(testing::Message() << dpi << " DPI");
    const MainButtonRects rects = MainButtonLayout(dpi);
    const RECT face{0, 0, MainWindowSize(dpi).cx, MainWindowSize(dpi).cy};
    for (int a = 0; a < kBtnSpare; ++a) {
      RECT inFace{};
      EXPECT_TRUE(IntersectRect(&inFace, &rects[a], &face) && EqualRect(&inFace, &rects[a])) << a << " leaves the face";
      EXPECT_EQ(rects[a].right - rects[a].left, ScaleToDpi(at96[a].right - at96[a].left, dpi)) << a;
      EXPECT_EQ(rects[a].bottom - rects[a].top, ScaleToDpi(at96[a].bottom - at96[a].top, dpi)) << a;
      for (int b = 0; b < kBtnSpare; ++b) {
        if (a == b) continue;
        RECT shared{};
        EXPECT_FALSE(IntersectRect(&shared, &rects[a], &rects[b])) << a << " and " << b << " overlap";
        if (at96[a].right == at96[b].left) {
          EXPECT_EQ(rects[a].right, rects[b].left) << a << " and " << b;
        }
      }
    }
  }
}

TEST(MainLayout, TakesTheMonitorsScaleWhereTheFaceFitsItsWorkArea) {
  struct Case {
    int monitorDpi;
    SIZE work;
    int dpi;
  } cases[] = {
      {96, {1920, 1080}, 96},   {144, {2560, 1440}, 144}, {192, {3840, 2160}, 192},
      {144, {1920, 1080}, 143},  // 1083 rows do not fit 1080
      {192, {2560, 1440}, 191},  // nor 1444 rows 1440
      {144, {1280, 690}, 96},    // a screen too small even for 1x keeps 1x
      {240, {3840, 2160}, 240},  // above 2x the 2x art is scaled up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.monitorDpi << " DPI in " << c.work.cx << "x" << c.work.cy);
    EXPECT_EQ(MainLayoutDpi(c.monitorDpi, c.work), c.dpi);
  }
}

// At 96 DPI the face is centred on the whole screen, whatever the task bar
// takes; on a scaled display it is fitted to the work area and centred on it.
TEST(MainLayout, OpensCentredOnTheScreenAt96DpiAndOnTheWorkAreaWhenScaled) {
  constexpr RECT k1080p{0, 0, 1920, 1080};
  struct Case {
    int monitorDpi;
    RECT screen, work;
    int dpi;
    RECT rect;
  } cases[] = {
      {96, k1080p, k1080p, 96, {394, 179, 1526, 901}},
      {96, k1080p, {0, 0, 1920, 1040}, 96, {394, 179, 1526, 901}},
      {96, k1080p, {0, 40, 1920, 1080}, 96, {394, 179, 1526, 901}},
      {96, {0, 0, 1280, 800}, {0, 0, 1280, 760}, 96, {74, 39, 1206, 761}},
      {144, {0, 0, 2560, 1440}, {0, 0, 2560, 1400}, 144, {431, 158, 2129, 1241}},
      // 1080p at 150 % with a task bar: fitted to 138 DPI, inside the work area.
      {144, k1080p, {0, 0, 1920, 1040}, 138, {146, 1, 1773, 1039}},
      {144, {1920, 0, 4480, 1440}, {1920, 40, 4480, 1440}, 144, {2351, 198, 4049, 1281}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.monitorDpi << " DPI, work area " << c.work.left << "," << c.work.top << ","
                                    << c.work.right << "," << c.work.bottom);
    const MainPlacement p = PlaceMainWindow(c.monitorDpi, c.screen, c.work);
    EXPECT_EQ(p.dpi, c.dpi);
    EXPECT_TRUE(SameRect(p.rect, c.rect));
  }
}

TEST(MainLayout, CentresInTheWorkAreaAndKeepsAFittedWindowOnItAfterADpiChange) {
  // Centred as before on a screen without task bar, and on a monitor's own area.
  EXPECT_TRUE(SameRect(CentredIn({0, 0, 1920, 1080}, {1132, 722}), {394, 179, 1526, 901}));
  EXPECT_TRUE(SameRect(CentredIn({1920, 40, 4480, 1440}, {1698, 1083}), {2351, 198, 4049, 1281}));
  EXPECT_TRUE(SameRect(CentredIn({0, 0, 1024, 700}, {1132, 722}), {-54, -11, 1078, 711}));

  const RECT work{0, 0, 2560, 1440};
  struct Case {
    RECT suggested;
    SIZE size;
    RECT expected;
  } cases[] = {
      // The system's suggestion is taken as it is when the window has its size,
      // even partly off the work area (the player drags it there).
      {{100, 50, 2364, 1494}, {2264, 1444}, {100, 50, 2364, 1494}},
      {{-300, 900, 1398, 1983}, {1698, 1083}, {-300, 900, 1398, 1983}},
      // Fitted smaller: at the suggestion's corner, moved back onto the area.
      {{100, 50, 2364, 1494}, {2252, 1436}, {100, 4, 2352, 1440}},
      {{400, 10, 2664, 1454}, {2252, 1436}, {308, 4, 2560, 1440}},
      {{-20, 0, 2244, 1444}, {2252, 1436}, {0, 0, 2252, 1436}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.suggested.left << "," << c.suggested.top << " " << c.size.cx);
    EXPECT_TRUE(SameRect(PlaceAfterDpiChange(c.suggested, c.size, work), c.expected));
  }
}

TEST(BossKey, ModifierFlagsSwapShiftAndAlt) {
  struct Case {
    DWORD stored;
    UINT modifiers, key;
  };
  const Case cases[] = {
      {121, 0, VK_F10},
      {MAKELONG('X', HOTKEYF_ALT), MOD_ALT, 'X'},
      {MAKELONG('Q', HOTKEYF_SHIFT), MOD_SHIFT, 'Q'},
      {MAKELONG(VK_F9, HOTKEYF_CONTROL | HOTKEYF_ALT), MOD_CONTROL | MOD_ALT, VK_F9},
      {MAKELONG(VK_HOME, HOTKEYF_EXT | HOTKEYF_SHIFT), MOD_SHIFT, VK_HOME},  // no counterpart for "extended"
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    const HotKeyRegistration r = RegistrationOf(c.stored);
    EXPECT_EQ(r.modifiers, c.modifiers) << c.stored;
    EXPECT_EQ(r.virtualKey, c.key) << c.stored;
  }
}

// One press for every client of the install, from what each answered.
TEST(BossKey, OnePressHidesAllWhileAnythingShowsElseShowsWhatItHid) {
  constexpr LRESULT shown = kBossKeyAnswered | kBossKeyShown;
  constexpr LRESULT hid = kBossKeyAnswered | kBossKeyHidSomething;
  constexpr LRESULT inTray = kBossKeyAnswered;
  constexpr LRESULT silent = 0;  // did not answer in time
  struct Case {
    std::vector<LRESULT> answers;
    BossKeyCall call;
    LPARAM showAnyway;
  };
  const Case cases[] = {
      {{shown}, kBossKeyHide, 0},
      {{inTray, shown}, kBossKeyHide, 0},             // one on screen: all hide
      {{hid, hid}, kBossKeyShow, 0},                  // both come back
      {{hid, inTray}, kBossKeyShow, 0},               // the one in the tray stays there
      {{inTray, inTray}, kBossKeyShow, 1},            // all in the tray: the key brings them up
      {{inTray, silent | kBossKeyShown}, kBossKeyShow, 1},  // a client that did not answer counts for nothing
  };
  for (const Case& c : cases) {
    const BossKeyPress press = DecideBossKeyPress(c.answers.data(), c.answers.size());
    EXPECT_EQ(press.call, c.call);
    EXPECT_EQ(press.showAnyway, c.showAnyway);
  }
}
