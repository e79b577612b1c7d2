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
