#include "Message.h"

#include <objbase.h>
#include <gdiplus.h>

#include <array>

#include "SkinPaint.h"
#include "WindowScale.h"
#include "resource.h"
#include "skin_ids.h"

namespace {
constexpr Gdiplus::ARGB kCaptionText = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kBodyText = 0xFF3A3F36;
constexpr Gdiplus::ARGB kBodyFill = 0xFFFAFAFA;
constexpr Gdiplus::ARGB kSeparator = 0xFFE0E7EA;

void DrawText(Gdiplus::Graphics& g, const wchar_t* text, const Gdiplus::Font* font, Gdiplus::ARGB colour, RECT box,
              int drop = 0) {
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  Gdiplus::StringFormat format(0, 0);
  g.DrawString(text, -1, font, RectFromBounds(box.left, box.top + drop, box.right, box.bottom + drop), &format,
               &brush);
}
}  // namespace

CMessage::CMessage() : CDialog(IDD_SKIN_DIALOG, nullptr) {}

CMessage::~CMessage() = default;

BOOL CMessage::OnInitDialog() {
  CDialog::OnInitDialog();
  const int closeType = m_pCloseType ? *m_pCloseType : 0;
  const int autoStart = m_pAutoStart ? *m_pAutoStart : 0;
  SetExitDirectly(closeType == 2);
  // Never chosen yet: start-at-boot is offered ticked.
  m_bAutoStart = closeType == 0 ? 1 : (autoStart != 0);

  const HWND owner = GetWindow(m_hWnd, GW_OWNER);
  ApplyDpi(DpiForWindowAt(owner ? owner : m_hWnd, kSettingsSize96));
  SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER);
  return TRUE;
}

void CMessage::ApplyDpi(int dpi) {
  LoadPngResource(IDP_SETTINGS_CLOSE, m_imgClose, dpi);
  LoadPngResource(IDP_OPTION_BOX, m_imgOption, dpi);
  LoadPngResource(IDP_DIALOG_OK, m_imgOk, dpi);
  LoadPngResource(IDP_DIALOG_CANCEL, m_imgCancel, dpi);
  LoadPngResource(IDP_SETTINGS_FRAME, m_imgFrame, dpi);

  m_layout = LayOutSettings(dpi);
  m_nWidth = m_layout.size.cx;
  m_nHeight = m_layout.size.cy;
  m_rcCaption = m_layout.caption;
  m_rcExit = m_layout.exit;
  m_rcTray = m_layout.tray;
  m_rcAutoStart = m_layout.autoStart;
  // States survive a change of DPI; only the places and the art change.
  m_ok = {m_layout.ok, m_ok.state, &m_imgOk, Strip::Vertical, 2};
  m_cancel = {m_layout.cancel, m_cancel.state, &m_imgCancel, Strip::Vertical, 0};
  m_close = {m_layout.close, m_close.state, &m_imgClose, Strip::Vertical, 0};
  m_fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {13, 12}, 0, dpi);
}

void CMessage::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  const RECT suggested = SuggestedRectFor(m_hWnd, lParam);
  ApplyDpi(DpiForDpiChange(wParam, suggested, kSettingsSize96));
  SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, m_nWidth, m_nHeight,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CMessage::SetExitDirectly(bool exitDirectly) {
  m_bExitDirectly = exitDirectly ? 1 : 0;
  m_bMinimiseToTray = exitDirectly ? 0 : 1;
}

void CMessage::OnOK() {
  if (m_nLayout == kSettingsLayout && m_pCloseType && m_pAutoStart) {
    *m_pCloseType = m_bMinimiseToTray ? 1 : 2;
    *m_pAutoStart = m_bAutoStart ? 1 : 0;
  }
  EndDialog(IDOK);
}

void CMessage::Cancel() { EndDialog(IDCANCEL); }

void CMessage::OnPaint() {
  const SettingsLayout& l = m_layout;
  const int drop = m_fonts.fallback ? l.fallbackDrop : 0;  // the fallback family sits higher in its box
  PaintBuffered(m_hWnd, m_nWidth, m_nHeight, kTextHintClearTypeGridFit, [&](Gdiplus::Graphics& g) {
    if (Gdiplus::Image* frame = m_imgFrame.Get()) {
      for (const SettingsLayout::Slice& slice : l.frame) {
        const RECT& to = slice.to;
        const RECT& from = slice.from;
        g.DrawImage(frame, Gdiplus::Rect(to.left, to.top, to.right - to.left, to.bottom - to.top), from.left,
                    from.top, from.right - from.left, from.bottom - from.top, Gdiplus::UnitPixel);
      }
    }
    Gdiplus::SolidBrush fill{Gdiplus::Color(kBodyFill)};
    g.FillRectangle(&fill, RectFromBounds(l.body.left, l.body.top, l.body.right, l.body.bottom));
    DrawButton(g, m_close);
    const Gdiplus::Font* caption = m_fonts.fonts.size() > 0 ? m_fonts.fonts[0].get() : nullptr;
    const Gdiplus::Font* body = m_fonts.fonts.size() > 1 ? m_fonts.fonts[1].get() : nullptr;
    if (caption) {
      Gdiplus::SolidBrush white{Gdiplus::Color(kCaptionText)};
      g.DrawString(L"提示", -1, caption,
                   Gdiplus::PointF(static_cast<Gdiplus::REAL>(l.title.x), static_cast<Gdiplus::REAL>(l.title.y)),
                   &white);
    }
    DrawStateCell(g, m_imgOption.Get(), m_rcExit, m_bExitDirectly, Strip::Horizontal);
    DrawStateCell(g, m_imgOption.Get(), m_rcTray, m_bMinimiseToTray, Strip::Horizontal);
    DrawStateCell(g, m_imgOption.Get(), m_rcAutoStart, m_bAutoStart, Strip::Horizontal);
    if (body) {
      DrawText(g, L"点击关闭按钮：", body, kBodyText, l.closeHeading);
      DrawText(g, L"直接退出", body, kBodyText, l.exitLabel, drop);
      DrawText(g, L"最小化到托盘", body, kBodyText, l.trayLabel, drop);
    }
    Gdiplus::Pen separator{Gdiplus::Color(kSeparator), static_cast<Gdiplus::REAL>(l.separatorWidth)};
    g.DrawLine(&separator, static_cast<INT>(l.separatorFrom.x), static_cast<INT>(l.separatorFrom.y),
               static_cast<INT>(l.separatorTo.x), static_cast<INT>(l.separatorTo.y));
    if (body) {
      DrawText(g, L"启动设置：", body, kBodyText, l.startHeading);
      DrawText(g, L"开机自动启动客户端", body, kBodyText, l.autoStartLabel, drop);
    }
    DrawButton(g, m_ok);
    DrawButton(g, m_cancel);
  });
}

void CMessage::OnMouseMove(POINT point) {
  std::array<SkinButton*, 3> buttons{&m_close, &m_ok, &m_cancel};
  for (SkinButton* button : buttons) {
    if (PtInRect(&button->rect, point)) {
      if (button->state == 0) {
        button->state = 1;
        InvalidateRect(m_hWnd, &button->rect, FALSE);
      }
      return;
    }
  }
  for (SkinButton* button : buttons) {
    button->state = 0;
    InvalidateRect(m_hWnd, &button->rect, FALSE);
  }
}

void CMessage::OnLButtonDown(POINT point) {
  for (const RECT* rect : {&m_close.rect, &m_ok.rect, &m_cancel.rect, &m_rcExit, &m_rcTray, &m_rcAutoStart}) {
    if (PtInRect(rect, point)) return;
  }
  if (PtInRect(&m_rcCaption, point)) BeginWindowDrag(m_hWnd);
}

void CMessage::OnLButtonUp(POINT point) {
  if (PtInRect(&m_close.rect, point)) {
    if (m_close.state == 1) Cancel();
  } else if (PtInRect(&m_ok.rect, point)) {
    OnOK();
  } else if (PtInRect(&m_cancel.rect, point)) {
    if (m_cancel.state == 1) Cancel();
  } else if (PtInRect(&m_rcExit, point) || PtInRect(&m_rcTray, point)) {
    // Either radio swaps the choice, also the one already on.
    SetExitDirectly(!m_bExitDirectly);
    InvalidateRect(m_hWnd, &m_rcExit, FALSE);
    InvalidateRect(m_hWnd, &m_rcTray, FALSE);
  } else if (PtInRect(&m_rcAutoStart, point)) {
    m_bAutoStart = !m_bAutoStart;
    InvalidateRect(m_hWnd, &m_rcAutoStart, FALSE);
  }
}

LRESULT CMessage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(PointFromLParam(lParam));
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(PointFromLParam(lParam));
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(PointFromLParam(lParam));
      break;
    case WM_DPICHANGED:
      OnDpiChanged(wParam, lParam);
      return 0;
    case WM_DESTROY:
      for (SkinImage* image : {&m_imgClose, &m_imgOption, &m_imgOk, &m_imgCancel, &m_imgFrame}) image->Reset();
      m_fonts = SkinFonts();
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
