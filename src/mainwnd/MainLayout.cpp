#include "MainLayout.h"

#include "Deployment.h"

MainButtonRects MainButtonLayout() {
  return {{
      {942, 123, 971, 152},  // close
      {904, 110, 933, 139},  // minimise
      {322, 156, 432, 196},  // home page
      {636, 156, 746, 196},  // pay
      {432, 156, 542, 196},  // customer service
      {757, 156, 867, 196},  // forum
      {-1, -1, -2, -2},      // spare
  }};
}

std::wstring MainLinkUrl(int button) {
  switch (button) {
    case kBtnHome:
      return std::wstring(L"http://") + deploy::kSiteHost + L"/";
    case kBtnPay:
      return std::wstring(L"http://") + deploy::kPayHost + L"/?g=qe";
    case kBtnService:
      return std::wstring(L"http://") + deploy::kPortalHost + L"/kefu/";
    case kBtnForum:
      return std::wstring(L"http://") + deploy::kForumHost + L"/forum.php?mod=forumdisplay&fid=188";
    default:
      return {};
  }
}

bool IsRealExit(int closeType, int forceExit) { return closeType != 1 || forceExit != 0; }
