#include "GameLayout.h"

namespace {
constexpr int kWideWidth = 1300;
constexpr int kTallHeight = 820;

RECT Cell(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }
}  // namespace

SIZE GameWindowSize(int screenWidth, int screenHeight) {
  return SIZE{screenWidth >= kWideWidth ? kWideWidth : screenWidth,
              screenHeight >= kTallHeight ? kTallHeight : screenHeight - 80};
}

POINT GameWindowOrigin(int screenWidth, int screenHeight, SIZE size) {
  return POINT{(screenWidth - size.cx) / 2, (screenHeight - size.cy - 37) / 2};
}

GameSkinSizes StandardGameSkinSizes() {
  GameSkinSizes s;
  s.pay = {75, 44};
  s.server = {65, 44};
  s.clear = {75, 44};
  s.boss = {65, 44};
  s.minimise = {75, 25};
  s.maximise = {75, 25};
  s.close = {75, 25};
  return s;
}

TitleBarRects LayoutTitleBar(int width, const GameSkinSizes& sizes, bool trialShown, bool vipShown) {
  TitleBarRects r;
  // Two-state strips stack their cells, three-state strips lay them side by side.
  r.pay = Cell(width - 391, 9, sizes.pay.cx, sizes.pay.cy / 2);
  r.server = Cell(r.pay.right + 5, 9, sizes.server.cx, sizes.server.cy / 2);
  r.clear = Cell(r.server.right + 5, 9, sizes.clear.cx, 0);
  r.clear.bottom = r.server.bottom;
  r.boss = Cell(r.clear.right + 5, 9, sizes.boss.cx, 0);
  r.boss.bottom = r.server.bottom;
  r.minimise = Cell(r.boss.right + 8, 7, sizes.minimise.cx / 3, sizes.minimise.cy);
  r.maximise = Cell(r.minimise.right + 3, 7, sizes.maximise.cx / 3, 0);
  r.maximise.bottom = r.minimise.bottom;
  r.close = Cell(r.maximise.right + 3, 7, sizes.close.cx / 3, 0);
  r.close.bottom = r.minimise.bottom;

  if (trialShown) r.trial = RECT{width - 532, 9, width - 396, 31};
  if (vipShown) {
    const int left = r.trial.right - r.trial.left > 0 ? width - 612 : width - 471;
    r.vip = RECT{left, 9, left + 75, 31};
  }
  int captionRight = r.pay.left - 5;
  if (vipShown) {
    captionRight = r.vip.left - 5;
  } else if (trialShown) {
    captionRight = width - 537;
  }
  r.caption = RECT{0, 0, captionRight, kGameCaptionHeight};
  r.title = RECT{100, 10, r.trial.left, kGameCaptionHeight};
  return r;
}

LRESULT GameHitTest(POINT pt, const RECT& client) {
  const LONG R = client.right;
  const LONG B = client.bottom;
  struct Band {
    RECT rect;
    LRESULT hit;
  };
  // Corners first; the top band is a pixel deeper than the others.
  const Band bands[] = {
      {{-3, B - 3, 3, B + 2}, HTBOTTOMLEFT}, {{-3, -3, 3, 3}, HTTOPLEFT},
      {{R - 3, -3, R + 2, 3}, HTTOPRIGHT},   {{R - 3, B - 3, R + 2, B + 2}, HTBOTTOMRIGHT},
      {{-3, -3, 3, B}, HTLEFT},              {{-3, -3, R, 4}, HTTOP},
      {{-3, B - 3, R, B}, HTBOTTOM},         {{R - 3, -3, R, B}, HTRIGHT},
  };
  for (const Band& band : bands) {
    if (PtInRect(&band.rect, pt)) return band.hit;
  }
  return HTNOWHERE;
}

const wchar_t* CursorForHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
      return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return IDC_SIZENESW;
    default:
      return IDC_ARROW;
  }
}

UINT SysCommandForHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
      return SC_SIZE | WMSZ_LEFT;
    case HTRIGHT:
      return SC_SIZE | WMSZ_RIGHT;
    case HTTOP:
      return SC_SIZE | WMSZ_TOP;
    case HTTOPLEFT:
      return SC_SIZE | WMSZ_TOPLEFT;
    case HTTOPRIGHT:
      return SC_SIZE | WMSZ_TOPRIGHT;
    case HTBOTTOM:
      return SC_SIZE | WMSZ_BOTTOM;
    case HTBOTTOMLEFT:
      return SC_SIZE | WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT:
      return SC_SIZE | WMSZ_BOTTOMRIGHT;
    case HTCAPTION:
      return SC_MOVE | 4;  // 0xF014: move with the mouse
    default:
      return 0;
  }
}

std::optional<std::wstring> LoadGameTarget(const std::wstring& url) {
  if (url.find(L"client://loadgame") == std::wstring::npos) return std::nullopt;
  const size_t http = url.find(L"http:");
  // Navigating to the same address again would bring it back here, for ever.
  if (http == std::wstring::npos) return std::nullopt;
  return url.substr(http);
}

std::wstring GameTitleText(const std::wstring& serverName) {
  if (serverName.empty()) return {};
  return L"ZanduSablor--" + serverName + L"(F9\u5237\u65B0)";  // (F9刷新)
}

int SpinnerCell(long tick) { return tick < 8 ? static_cast<int>(tick) : static_cast<int>(1 + (tick - 8) % 7); }

bool SpinnerRoundEnds(long tick) { return tick >= 7 && SpinnerCell(tick) == 7; }
