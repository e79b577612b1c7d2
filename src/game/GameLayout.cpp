#include "GameLayout.h"

#include <algorithm>

#include "SkinTable.h"
#include "WebOrigin.h"
#include "skin_ids.h"

namespace {
constexpr int kWideWidth = 1300;
constexpr int kTallHeight = 820;

}  // namespace

SIZE GameWindowSize(int screenWidth, int screenHeight, int dpi) {
  const int wide = ScaleToDpi(kWideWidth, dpi);
  const int tall = ScaleToDpi(kTallHeight, dpi);
  return SIZE{screenWidth >= wide ? wide : screenWidth,
              screenHeight >= tall ? tall : screenHeight - ScaleToDpi(80, dpi)};
}

POINT GameWindowOrigin(int screenWidth, int screenHeight, SIZE size, int dpi) {
  return POINT{(screenWidth - size.cx) / 2, (screenHeight - size.cy - ScaleToDpi(37, dpi)) / 2};
}

GamePlacement PlaceGameWindow(int monitorDpi, const RECT& monitor, const RECT& workArea) {
  GamePlacement placement;
  if (monitorDpi <= kBaseDpi) {
    // An unscaled display: size and place follow the whole screen, as they
    // always have (the room above the middle is what keeps the window clear
    // of a task bar at the bottom); only a top edge above the screen is
    // held on it.
    const SIZE screen = SizeOfRect(monitor);
    const SIZE size = GameWindowSize(screen.cx, screen.cy);
    const POINT at = GameWindowOrigin(screen.cx, screen.cy, size);
    const LONG left = monitor.left + at.x;
    const LONG top = monitor.top + std::max<LONG>(at.y, 0);
    placement.rect = RECT{left, top, left + size.cx, top + size.cy};
    return placement;
  }
  const SIZE work = SizeOfRect(workArea);
  // A window that would outgrow the work area takes the largest DPI at
  // which it fits; the smaller-screen size is only for screens too small
  // even at 96 DPI.
  placement.dpi = FitDpi(monitorDpi, kGameWindowSize96, work);
  const SIZE size = GameWindowSize(work.cx, work.cy, placement.dpi);
  const POINT at = GameWindowOrigin(work.cx, work.cy, size, placement.dpi);
  // Room above the middle for a task bar, but never above the work area.
  const LONG left = workArea.left + std::max<LONG>(at.x, 0);
  const LONG top = workArea.top + std::max<LONG>(at.y, 0);
  placement.rect = RECT{left, top, left + size.cx, top + size.cy};
  return placement;
}

GamePlacement PlaceOnDpiChange(int dpi, const RECT& suggested, const RECT& workArea) {
  const SIZE work = SizeOfRect(workArea);
  const SIZE size = SizeOfRect(suggested);
  if (size.cx <= work.cx && size.cy <= work.cy) return GamePlacement{dpi, suggested};
  const SIZE size96{MulDiv(size.cx, kBaseDpi, dpi), MulDiv(size.cy, kBaseDpi, dpi)};
  GamePlacement placement;
  placement.dpi = FitDpi(dpi, size96, work);
  SIZE fitted = ScaleSizeToDpi(size96, placement.dpi);
  fitted.cx = std::min(fitted.cx, work.cx);
  fitted.cy = std::min(fitted.cy, work.cy);
  const LONG left = std::clamp<LONG>(suggested.left, workArea.left, workArea.right - fitted.cx);
  const LONG top = std::clamp<LONG>(suggested.top, workArea.top, workArea.bottom - fitted.cy);
  placement.rect = RECT{left, top, left + fitted.cx, top + fitted.cy};
  return placement;
}

SIZE GameMinTrackSize(int dpi) { return ScaleSizeToDpi(SIZE{kGameMinTrackWidth, kGameMinTrackHeight}, dpi); }

RECT GameBrowserRect(int width, int height, int dpi) {
  const int frame = ScaleToDpi(2, dpi);
  return RECT{frame, GameTitleBarHeight(dpi), width - frame, height - frame};
}

GameSkinSizes StandardGameSkinSizes() {
  const auto size = [](UINT id) {
    const SkinInfo* skin = FindSkinInfo(id);
    return skin ? SIZE{skin->width, skin->height} : SIZE{};
  };
  GameSkinSizes s;
  s.pay = size(IDP_GAME_PAY);
  s.server = size(IDP_GAME_SERVER_SELECT);
  s.clear = size(IDP_GAME_CLEAR_CACHE);
  s.boss = size(IDP_GAME_BOSS_KEY);
  s.minimise = size(IDP_GAME_MINIMIZE);
  s.maximise = size(IDP_GAME_MAXIMIZE);
  s.close = size(IDP_GAME_CLOSE);
  s.trial = size(IDP_GAME_TRIAL);
  s.vip = size(IDP_VIP_NORMAL);
  s.logo = size(IDP_GAME_LOGO);
  return s;
}

TitleBarRects LayoutTitleBar(int width, const GameSkinSizes& sizes, bool trialShown, bool vipShown, int dpi) {
  const auto S = [dpi](int v) { return ScaleToDpi(v, dpi); };
  // Each button's right edge keeps its 96-DPI distance from the window's
  // right edge, scaled, and the button is exactly its image's cell at this
  // DPI (as the image is loaded), so the images are drawn unstretched and
  // the rounding of one cell never pushes the others along.
  int fromRight = 7;  // 96-DPI distance of the next right edge from the window's
  const auto place = [&](SIZE cell96, int top96, int gapLeft96) {
    const SIZE cell = ScaleSizeToDpi(cell96, dpi);
    const int right = width - S(fromRight);
    fromRight += cell96.cx + gapLeft96;
    return RECT{right - cell.cx, S(top96), right, S(top96) + cell.cy};
  };
  TitleBarRects r;
  // Two-state strips stack their cells, three-state strips lay them side by
  // side; the neighbours of a strip share its height.
  const int systemHeight = sizes.minimise.cy;
  r.close = place({sizes.close.cx / 3, systemHeight}, 7, 3);
  r.maximise = place({sizes.maximise.cx / 3, systemHeight}, 7, 3);
  r.minimise = place({sizes.minimise.cx / 3, systemHeight}, 7, 8);
  const int buttonHeight = sizes.server.cy / 2;
  r.boss = place({sizes.boss.cx, buttonHeight}, 9, 5);
  r.clear = place({sizes.clear.cx, buttonHeight}, 9, 5);
  r.server = place({sizes.server.cx, buttonHeight}, 9, 5);
  r.pay = place({sizes.pay.cx, sizes.pay.cy / 2}, 9, 5);
  if (trialShown) r.trial = place({sizes.trial.cx, sizes.trial.cy / kTrialImageCells}, 9, 5);
  if (vipShown) r.vip = place(sizes.vip, 9, 5);
  const int captionHeight = GameCaptionHeight(dpi);
  r.caption = RECT{0, 0, width - S(fromRight), captionHeight};
  r.title = RECT{S(100), S(10), r.caption.right, captionHeight};
  const SIZE logo = ScaleSizeToDpi(sizes.logo, dpi);
  r.logo = RECT{S(10), S(5), S(10) + logo.cx, S(5) + logo.cy};
  return r;
}

RECT SpinnerRect(const RECT& clear, const SIZE& spinnerCell, int dpi) {
  const int inset = ScaleToDpi(4, dpi);
  return RECT{clear.left + inset, clear.top + inset, clear.left + inset + spinnerCell.cx,
              clear.top + inset + spinnerCell.cy};
}

std::array<RECT, 4> AroundSpinner(const RECT& r, int dpi) {
  const auto S = [dpi](int v) { return ScaleToDpi(v, dpi); };
  return {RECT{r.left + S(22), r.top, r.right, r.bottom}, RECT{r.left, r.top, r.left + S(5), r.bottom},
          RECT{r.left, r.top, r.left + S(22), r.top + S(2)}, RECT{r.left, r.bottom - S(2), r.left + S(22), r.bottom}};
}

LRESULT GameHitTest(POINT pt, const RECT& client, int dpi) {
  const LONG R = client.right;
  const LONG B = client.bottom;
  // The bands reach 3 pixels into the window (the top one 4) and, at the
  // corners, 2 beyond its right and bottom edges.
  const LONG in = ScaleToDpi(3, dpi);
  const LONG out = ScaleToDpi(2, dpi);
  const LONG top = ScaleToDpi(4, dpi);
  struct Band {
    RECT rect;
    LRESULT hit;
  };
  // Corners first.
  const Band bands[] = {
      {{-in, B - in, in, B + out}, HTBOTTOMLEFT}, {{-in, -in, in, in}, HTTOPLEFT},
      {{R - in, -in, R + out, in}, HTTOPRIGHT},   {{R - in, B - in, R + out, B + out}, HTBOTTOMRIGHT},
      {{-in, -in, in, B}, HTLEFT},                {{-in, -in, R, top}, HTTOP},
      {{-in, B - in, R, B}, HTBOTTOM},            {{R - in, -in, R, B}, HTRIGHT},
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
  static constexpr wchar_t kLoader[] = L"client://loadgame";
  if (url.find(kLoader) == std::wstring::npos) return std::nullopt;
  const size_t start = std::min(url.find(L"http:"), url.find(L"https:"));
  if (start == std::wstring::npos) return std::nullopt;
  std::wstring target = url.substr(start);
  // A target that is itself a loader address would lead here again, forever.
  if (target.find(kLoader) != std::wstring::npos || !IsBrowserAddress(target)) return std::nullopt;
  return target;
}

std::wstring GameTitleText(const std::wstring& serverName) {
  if (serverName.empty()) return {};
  return L"ZanduSablor--" + serverName + L"(F9\u5237\u65B0)";  // (F9刷新)
}

int SpinnerCell(long tick) { return tick < 8 ? static_cast<int>(tick) : static_cast<int>(1 + (tick - 8) % 7); }

bool SpinnerRoundEnds(long tick) { return tick >= 7 && SpinnerCell(tick) == 7; }
