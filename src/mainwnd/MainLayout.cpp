#include "MainLayout.h"

#include <algorithm>

#include "Deployment.h"
#include "WindowScale.h"

namespace {
// Moves [start, start + length) into [low, high) as far as it fits there.
int KeepInside(int start, int length, int low, int high) {
  if (start + length > high) start = high - length;
  return std::max(start, low);
}
}  // namespace

SIZE MainWindowSize(int dpi) { return ScaleSizeToDpi(kMainSize96, dpi); }

MainButtonRects MainButtonLayout(int dpi) {
  static constexpr MainButtonRects kAt96{{
      {942, 123, 971, 152},  // close
      {904, 110, 933, 139},  // minimise
      {322, 156, 432, 196},  // home page
      {636, 156, 746, 196},  // pay
      {432, 156, 542, 196},  // customer service
      {757, 156, 867, 196},  // forum
      {-1, -1, -2, -2},      // spare: empty at every DPI
  }};
  MainButtonRects rects = kAt96;
  for (int i = 0; i < kBtnSpare; ++i) rects[i] = ScaleBoxToDpi(kAt96[i], dpi);  // each exactly one art cell
  // Corner and size rounded apart may make two buttons that touch at 96 DPI
  // overlap by a pixel (home and service at 120 DPI; that pixel would answer
  // for both) or leave one between them: the right one starts where the
  // left one ends, keeping its size. A button moved may move the next,
  // hence the pass from left to right.
  std::array<int, kBtnSpare> byLeft{};
  for (int i = 0; i < kBtnSpare; ++i) byLeft[i] = i;
  std::sort(byLeft.begin(), byLeft.end(), [](int a, int b) { return kAt96[a].left < kAt96[b].left; });
  for (int left : byLeft) {
    for (int right : byLeft) {
      const bool touch = kAt96[left].right == kAt96[right].left && kAt96[left].top < kAt96[right].bottom &&
                         kAt96[right].top < kAt96[left].bottom;
      if (!touch) continue;
      const LONG shift = rects[left].right - rects[right].left;
      rects[right].left += shift;
      rects[right].right += shift;
    }
  }
  return rects;
}

MainPlacement PlaceMainWindow(int monitorDpi, const RECT& monitor, const RECT& workArea) {
  MainPlacement placement;
  placement.dpi = MainLayoutDpi(monitorDpi, SizeOfRect(workArea));
  // An unscaled display centres the face on the whole screen, as the client
  // always has; a scaled one on the work area, which its size was fitted to.
  placement.rect = CentredIn(monitorDpi <= kBaseDpi ? monitor : workArea, MainWindowSize(placement.dpi));
  return placement;
}

RECT MainPageRect(int dpi) { return ScaleRectToDpi(kMainPageRect, dpi); }

int MainLayoutDpi(int monitorDpi, SIZE workArea) { return FitDpi(monitorDpi, kMainSize96, workArea); }

RECT CentredIn(const RECT& area, SIZE size) {
  const int left = area.left + (area.right - area.left - size.cx) / 2;
  const int top = area.top + (area.bottom - area.top - size.cy) / 2;
  return RECT{left, top, left + size.cx, top + size.cy};
}

RECT PlaceAfterDpiChange(const RECT& suggested, SIZE size, const RECT& workArea) {
  if (suggested.right - suggested.left == size.cx && suggested.bottom - suggested.top == size.cy) return suggested;
  const int left = KeepInside(suggested.left, size.cx, workArea.left, workArea.right);
  const int top = KeepInside(suggested.top, size.cy, workArea.top, workArea.bottom);
  return RECT{left, top, left + size.cx, top + size.cy};
}

std::wstring MainButtonName(int button) {
  switch (button) {
    case kBtnClose:
      return L"关闭";
    case kBtnMinimise:
      return L"最小化";
    case kBtnHome:
      return L"官方网站";
    case kBtnService:
      return L"客服中心";
    case kBtnPay:
      return L"充值中心";
    case kBtnForum:
      return L"游戏论坛";
    default:
      return L"";
  }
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
