// The game window's title bar: drawing it, hover and clicks on its image
// buttons, the boss-key tip, and the prompts its buttons open.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <utility>

#include "AppMessages.h"
#include "BossKeyDialog.h"
#include "ClientSession.h"
#include "KeyboardFocus.h"
#include "Settings.h"
#include "SkinPaint.h"
#include "VurerGame.h"

namespace {
constexpr Gdiplus::ARGB kTitleColour = 0xFFE4D10D;
constexpr wchar_t kLeaveGameQuestion[] = L"\u786E\u5B9A\u8981\u9000\u51FA\u5F53\u524D\u6B63\u5728\u73A9\u7684\u6E38\u620F\u5417\uFF1F";  // 确定要退出当前正在玩的游戏吗？
constexpr wchar_t kExitCaption[] = L"\u9000\u51FA\u63D0\u793A";  // 退出提示

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

void CVurerGame::CreateToolTip() {
  INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&init);
  m_hToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  if (!m_hToolTip) return;
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.uFlags = 0;
  tool.hwnd = m_hWnd;
  tool.uId = 0;
  tool.rect = RECT{0, 0, 10000, 10000};
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
}

void CVurerGame::ShowBossTip(bool show) {
  if (!m_hToolTip) return;
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V1_SIZE;
  tool.hwnd = m_hWnd;
  tool.uId = 0;
  std::wstring text = show ? m_session.BossKeyName() : std::wstring();
  tool.lpszText = text.data();
  SendMessageW(m_hToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(m_hToolTip, show ? TTM_POPUP : TTM_POP, 0, 0);
  m_bTipShown = show;
}

void CVurerGame::OnPaint() {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int w = client.right;
  const int h = client.bottom;
  const bool maximised = Maximised();
  // Only what needs it is composed: a trial or spinner frame redraws a few
  // hundred pixels, not the window. Composing the whole window for each
  // frame took longer than a frame lasts, so the window was always due for
  // painting and the page windows over it were never painted.
  PaintBufferedUpdate(m_hWnd, kTextHintDefault, [&](Gdiplus::Graphics& g) {
    if (Gdiplus::Bitmap* background = Background(w, h)) {
      g.DrawImage(background, Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
    }
    const auto at = [](const RECT& r) {
      return Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    if (Gdiplus::Image* logo = m_imgLogo.Get()) g.DrawImage(logo, at(m_rects.logo));
    auto half = [&](const SkinImage& image, const SkinButton& b) {
      DrawStateCell(g, image.Get(), b.rect, b.state, Strip::Vertical);
    };
    auto third = [&](const SkinImage& image, const SkinButton& b) {
      DrawStateCell(g, image.Get(), b.rect, b.state, Strip::Horizontal);
    };
    half(m_imgServer, Button(kItemServer));
    half(m_imgPay, Button(kItemPay));
    half(m_imgBoss, Button(kItemBoss));
    third(m_imgMin, Button(kItemMinimise));
    const SkinButton& vip = Button(kItemVip);
    const bool vipLit = VipLit();
    if (vipLit && !Empty(vip.rect)) {
      const SkinImage& face = (!Blinking() && vip.state) ? m_imgVipHover : m_imgVip;
      if (face) g.DrawImage(face.Get(), at(vip.rect), 0, 0, face.Width(), face.Height(), Gdiplus::UnitPixel);
    }
    half(IsClearing() ? m_imgClearing : m_imgClear, Button(kItemClear));
    third(maximised ? m_imgRestore : m_imgMax, Button(kItemMaximise));
    third(m_imgClose, Button(kItemClose));
    // The animated parts, at the cell their worker's last tick chose.
    if (m_bTrialShown && m_imgTrial && m_nTrialCell >= 0 && !Empty(m_rects.trial)) {
      const int cell = TrialImageCell(m_nTrialCell);
      const int cw = m_imgTrial.Width();
      const int ch = m_imgTrial.Height() / kTrialImageCells;
      g.DrawImage(m_imgTrial.Get(), Gdiplus::Rect(m_rects.trial.left, m_rects.trial.top, cw, ch), 0, ch * cell, cw,
                  ch, Gdiplus::UnitPixel);
    }
    if (IsClearing() && m_imgSpinner && m_nSpinnerCell >= 0) {
      const RECT spinner = SpinnerRect(Button(kItemClear).rect, SpinnerCellSize(), m_nDpi);
      const int cw = spinner.right - spinner.left;
      g.DrawImage(m_imgSpinner.Get(), at(spinner), cw * m_nSpinnerCell, 0, cw, spinner.bottom - spinner.top,
                  Gdiplus::UnitPixel);
    }
    const std::wstring title = GameTitleText(m_strServerName);
    if (!title.empty() && !m_fonts.fonts.empty() && m_fonts.fonts[0]) {
      Gdiplus::SolidBrush brush{Gdiplus::Color(kTitleColour)};
      const Gdiplus::PointF origin(static_cast<float>(m_rects.title.left),
                                   static_cast<float>(m_rects.title.top + ScaleToDpi(3, m_nDpi)));
      g.DrawString(title.c_str(), -1, m_fonts.fonts[0].get(), origin, &brush);
    }
    if (const RECT* ring = FocusRingRect()) DrawFocusRing(g, *ring, m_nDpi);
  });
}

Gdiplus::Bitmap* CVurerGame::Background(int w, int h) {
  Gdiplus::Image* frame = m_imgFrame.Get();
  if (!frame || w <= 0 || h <= 0) return nullptr;
  if (m_background && static_cast<int>(m_background->GetWidth()) == w &&
      static_cast<int>(m_background->GetHeight()) == h) {
    return m_background.get();
  }
  auto background = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
  if (background->GetLastStatus() != Gdiplus::Ok) return nullptr;
  {
    // The caption band and the rest are stretched separately, so that the
    // title bar keeps its proportions.
    Gdiplus::Graphics g(background.get());
    // The frame image is loaded at the window's DPI, so its caption band is
    // as deep as the window's.
    const int ih = m_imgFrame.Height();
    const int iw = m_imgFrame.Width();
    const int band = GameCaptionHeight(m_nDpi);
    g.DrawImage(frame, Gdiplus::Rect(0, 0, w, band), 0, 0, iw, band, Gdiplus::UnitPixel);
    g.DrawImage(frame, Gdiplus::Rect(0, band, w, h - band), 0, band, iw, ih - band, Gdiplus::UnitPixel);
  }
  m_background = std::move(background);
  return m_background.get();
}

void CVurerGame::OnMouseMove(POINT point) {
  const std::array<SkinButton, kGameItems> before = m_buttons;
  int found = kItemNone;
  for (int item = kItemServer; item <= kItemClose; ++item) {
    if (PtInRect(&m_buttons[item - 1].rect, point)) {
      found = item;
      break;
    }
  }
  if (!found && ServiceReady() && !Blinking() && PtInRect(&Button(kItemVip).rect, point)) found = kItemVip;
  const bool onTrial = m_bTrialShown && PtInRect(&m_rects.trial, point);
  if (!found && !onTrial && PtInRect(&Button(kItemPay).rect, point)) found = kItemPay;

  if (found) {
    SkinButton& b = m_buttons[found - 1];
    if (b.state == 0) {
      b.state = 1;
      m_nHover = found;
      RefreshHover();
    }
  } else {
    m_nHover = kItemNone;
    RefreshHover();
  }
  if (found == kItemBoss) {
    if (!m_bTipShown) ShowBossTip(true);
  } else if (found == kItemServer || found == kItemClear || found == kItemMaximise || found == kItemClose) {
    ShowBossTip(false);
  }
  if (!m_bTracking) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
    m_bTracking = TrackMouseEvent(&track) != 0;
  }
  RaiseHoverChanges(before);
}

void CVurerGame::RefreshHover() {
  for (int item = 1; item <= kGameItems; ++item) {
    if (item == m_nHover) continue;
    if (item == kItemVip && Blinking()) continue;
    m_buttons[item - 1].state = 0;
  }
  for (GameItem item : {kItemServer, kItemBoss, kItemMinimise, kItemMaximise, kItemClose, kItemVip, kItemPay}) {
    InvalidateRect(m_hWnd, &Button(item).rect, FALSE);
  }
  InvalidateClearButton();
}

void CVurerGame::InvalidateClearButton() {
  const RECT& r = Button(kItemClear).rect;
  if (!IsClearing()) {
    InvalidateRect(m_hWnd, &r, FALSE);
    return;
  }
  // Around the spinner only, so that it does not flicker.
  for (const RECT& part : AroundSpinner(r, m_nDpi)) InvalidateRect(m_hWnd, &part, FALSE);
}

void CVurerGame::OnLButtonDown(POINT point) {
  for (GameItem item : {kItemMinimise, kItemMaximise, kItemClose}) {
    SkinButton& b = Button(item);
    if (PtInRect(&b.rect, point)) {
      if (b.state == 1) {
        b.state = 2;
        InvalidateRect(m_hWnd, &b.rect, FALSE);
      }
      return;
    }
  }
  if (m_bTrialShown && PtInRect(&m_rects.trial, point)) return;
  if (ServiceReady() && PtInRect(&Button(kItemVip).rect, point)) {
    OnVipClick();
    return;
  }
  if (PtInRect(&m_rects.caption, point) && !Maximised()) BeginWindowDrag(m_hWnd);
}

bool CVurerGame::AskLeaveGame() {
  if (m_bModalOpen) return false;  // one prompt at a time
  m_bModalOpen = true;
  // Owned by this window: it hides and goes with it, and the title bar
  // cannot be clicked meanwhile.
  const int answer = MessageBoxW(m_hWnd, kLeaveGameQuestion, kExitCaption, MB_OKCANCEL | MB_ICONQUESTION);
  m_bModalOpen = false;
  // A window closed meanwhile (its prompt went with it) asks for nothing more.
  if (answer != IDOK || !m_hWnd) return false;
  AskToBeLeft();
  return true;
}

void CVurerGame::OpenBossKeyDialog() {
  if (m_bModalOpen) return;
  m_bModalOpen = true;
  // The dialog works on a copy; a changed key goes into the session and
  // the main window, which registered it, saves it and tells the others.
  DWORD key = m_session.BossKey();
  std::wstring name = m_session.BossKeyName();
  const DWORD keyBefore = key;
  const std::wstring nameBefore = name;
  const HWND main = m_session.MainWindow();
  CBosskey dialog(this, BossKeyTarget{main, &key, &name});
  dialog.DoModal();
  if (key != keyBefore || name != nameBefore) {
    m_session.SetBossKey(key, std::move(name));
    SendMessageW(main, WM_BOSSKEYCHOSEN, 0, 0);
  }
  m_bModalOpen = false;
}

void CVurerGame::OnLButtonUp(POINT point) {
  // First match wins; the press itself is the keyboard's and a screen reader's too.
  auto hit = [&](GameItem item, int required) {
    const SkinButton& b = Button(item);
    return PtInRect(&b.rect, point) && b.state == required;
  };
  if (hit(kItemServer, 1)) {
    PressItem(kItemServer);
  } else if (m_bTrialShown && PtInRect(&m_rects.trial, point)) {
    PressItem(kItemTrial);
  } else {
    const std::pair<GameItem, int> rest[] = {{kItemClear, 1},    {kItemBoss, 1},  {kItemMinimise, 2},
                                             {kItemMaximise, 2}, {kItemClose, 2}, {kItemPay, 1}};
    for (const auto& [item, required] : rest) {
      if (hit(item, required)) {
        PressItem(item);
        break;
      }
    }
  }
}
