#include "Deployment.h"
#include "MainLayout.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include "BossKey.h"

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
