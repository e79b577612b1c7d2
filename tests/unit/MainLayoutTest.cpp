#include "MainLayout.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include "BossKey.h"

namespace {
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
}  // namespace

TEST(MainLayout, HitTestFollowsTheButtonOrder) {
  const MainButtonRects rects = MainButtonLayout();
  for (int i = 0; i < kBtnSpare; ++i) EXPECT_EQ(HitTestMainButton(rects, Centre(rects[i])), i);
  EXPECT_EQ(HitTestMainButton(rects, {432, 170}), kBtnService);  // shared edge: home ends where service starts
  EXPECT_EQ(HitTestMainButton(rects, {-1, -1}), -1);             // the spare button is never hit
  EXPECT_EQ(HitTestMainButton(rects, {600, 400}), -1);
}

TEST(MainLayout, HoverMovesStraightFromLinkToLinkWithOneRedraw) {
  const MainButtonRects rects = MainButtonLayout();
  HoverFlags flags{};
  MainHover r = TrackMainHover(flags, rects, Centre(rects[kBtnHome]));
  EXPECT_TRUE(r.redraw);
  EXPECT_FALSE(r.handCursor);
  EXPECT_FALSE(TrackMainHover(flags, rects, {rects[kBtnHome].left + 1, rects[kBtnHome].top + 1}).redraw);

  r = TrackMainHover(flags, rects, Centre(rects[kBtnService]));
  EXPECT_TRUE(r.redraw);
  EXPECT_EQ(flags, (HoverFlags{0, 0, 0, 0, 1, 0, 0}));

  r = TrackMainHover(flags, rects, Centre(rects[kBtnClose]));
  EXPECT_TRUE(r.redraw);
  EXPECT_TRUE(r.handCursor);
  r = TrackMainHover(flags, rects, Centre(rects[kBtnClose]));
  EXPECT_FALSE(r.redraw);
  EXPECT_TRUE(r.handCursor);  // the hand stays while over the button

  EXPECT_TRUE(TrackMainHover(flags, rects, {10, 10}).redraw);
  EXPECT_EQ(flags, HoverFlags{});
  EXPECT_FALSE(TrackMainHover(flags, rects, {11, 10}).redraw);  // nothing lit, nothing to recompose
}

TEST(MainLayout, LinksLeadToThePortalHosts) {
  EXPECT_EQ(MainLinkUrl(kBtnHome), L"http://127.0.0.1:8480/");
  EXPECT_EQ(MainLinkUrl(kBtnPay), L"http://127.0.0.1:8480/?g=qe");
  EXPECT_EQ(MainLinkUrl(kBtnService), L"http://127.0.0.1:8480/kefu/");
  EXPECT_EQ(MainLinkUrl(kBtnForum), L"http://127.0.0.1:8480/forum.php?mod=forumdisplay&fid=188");
  EXPECT_EQ(MainLinkUrl(kBtnClose), L"");
}

TEST(MainLayout, ClosePolicy) {
  struct Case {
    int closeType, forceExit;
    bool exits;
  };
  const Case cases[] = {{0, 0, true}, {1, 0, false}, {2, 0, true}, {1, 1, true}, {-1, 0, true}, {7, 0, true}};
  for (const Case& c : cases) EXPECT_EQ(IsRealExit(c.closeType, c.forceExit), c.exits) << c.closeType << c.forceExit;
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
