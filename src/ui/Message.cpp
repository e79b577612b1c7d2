#include "Message.h"

#include <objbase.h>
#include <gdiplus.h>

#include <array>

#include "SkinPaint.h"
#include "resource.h"
#include "skin_ids.h"

namespace {
constexpr Gdiplus::ARGB kCaptionText = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kBodyText = 0xFF3A3F36;
constexpr Gdiplus::ARGB kBodyFill = 0xFFFAFAFA;
constexpr Gdiplus::ARGB kSeparator = 0xFFE0E7EA;

void DrawText(Gdiplus::Graphics& g, const wchar_t* text, const Gdiplus::Font* font, Gdiplus::ARGB colour, float x,
              float y) {
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  Gdiplus::StringFormat format(0, 0);
  g.DrawString(text, -1, font, Gdiplus::RectF(x, y, 200, 20), &format, &brush);
}
}  // namespace

CMessage::CMessage() : CDialog(IDD_SKIN_DIALOG, nullptr) {}

CMessage::~CMessage() = default;

BOOL CMessage::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadPngResource(IDP_SETTINGS_CLOSE, m_imgClose);
  LoadPngResource(IDP_OPTION_BOX, m_imgOption);
  LoadPngResource(IDP_DIALOG_OK, m_imgOk);
  LoadPngResource(IDP_DIALOG_CANCEL, m_imgCancel);
  LoadPngResource(IDP_SETTINGS_FRAME, m_imgFrame);

  const int closeType = m_pCloseType ? *m_pCloseType : 0;
  const int autoStart = m_pAutoStart ? *m_pAutoStart : 0;
  SetExitDirectly(closeType == 2);
  // Never chosen yet: start-at-boot is offered ticked.
  m_bAutoStart = closeType == 0 ? 1 : (autoStart != 0);

  m_nWidth = 340;
  m_nHeight = 200;
  m_rcExit = {42, 67, 54, 79};
  m_rcTray = {42, 87, 54, 99};
  m_rcAutoStart = {42, 137, 54, 149};
  // The OK strip's cells (60 x 21) are smaller than its 70 x 24 rectangle.
  m_ok = {{m_nWidth - 200, m_nHeight - 35, m_nWidth - 130, m_nHeight - 11}, 0, &m_imgOk, Strip::Vertical, 2};
  m_cancel = {{m_nWidth - 120, m_nHeight - 35, m_nWidth - 50, m_nHeight - 11}, 0, &m_imgCancel, Strip::Vertical, 0};
  m_rcCaption = {0, 0, m_nWidth, 30};
  m_close = {{m_nWidth - 25, 12, m_nWidth - 15, 22}, 0, &m_imgClose, Strip::Vertical, 0};
  SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER);

  m_fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {13, 12});
  return TRUE;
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
  const int w = m_nWidth;
  const int h = m_nHeight;
  const int lower = m_fonts.fallback ? 2 : 0;  // the fallback family sits higher in its box
  PaintBuffered(m_hWnd, w, h, kTextHintClearTypeGridFit, [&](Gdiplus::Graphics& g) {
    if (Gdiplus::Image* frame = m_imgFrame.Get()) {
      auto slice = [&](int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
        g.DrawImage(frame, Gdiplus::Rect(dx, dy, dw, dh), sx, sy, sw, sh, Gdiplus::UnitPixel);
      };
      slice(0, 0, 150, 33, 0, 0, w - 190, 33);
      slice(150, 0, 190, 33, w - 190, 0, 190, 33);
      slice(0, 33, 2, 10, 0, 33, 2, h - 2);
      slice(338, 33, 2, 10, w - 2, 33, 2, h - 32);
      slice(2, 186, 1, 2, 2, h - 2, w - 2, 2);
    }
    Gdiplus::SolidBrush fill{Gdiplus::Color(kBodyFill)};
    g.FillRectangle(&fill, RectFromBounds(2, 33, w - 1, h - 2));
    DrawButton(g, m_close);
    const Gdiplus::Font* caption = m_fonts.fonts.size() > 0 ? m_fonts.fonts[0].get() : nullptr;
    const Gdiplus::Font* body = m_fonts.fonts.size() > 1 ? m_fonts.fonts[1].get() : nullptr;
    if (caption) {
      Gdiplus::SolidBrush white{Gdiplus::Color(kCaptionText)};
      g.DrawString(L"提示", -1, caption, Gdiplus::PointF(30, 5), &white);
    }
    DrawStateCell(g, m_imgOption.Get(), m_rcExit, m_bExitDirectly, Strip::Horizontal);
    DrawStateCell(g, m_imgOption.Get(), m_rcTray, m_bMinimiseToTray, Strip::Horizontal);
    DrawStateCell(g, m_imgOption.Get(), m_rcAutoStart, m_bAutoStart, Strip::Horizontal);
    if (body) {
      DrawText(g, L"点击关闭按钮：", body, kBodyText, 40, 44);
      DrawText(g, L"直接退出", body, kBodyText, 60, static_cast<float>(64 + lower));
      DrawText(g, L"最小化到托盘", body, kBodyText, 60, static_cast<float>(84 + lower));
    }
    Gdiplus::Pen separator{Gdiplus::Color(kSeparator), 1.0f};
    g.DrawLine(&separator, 10, 108, w - 10, 108);
    if (body) {
      DrawText(g, L"启动设置：", body, kBodyText, 40, 115);
      DrawText(g, L"开机自动启动客户端", body, kBodyText, 60, static_cast<float>(134 + lower));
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
    case WM_DESTROY:
      for (SkinImage* image : {&m_imgClose, &m_imgOption, &m_imgOk, &m_imgCancel, &m_imgFrame}) image->Reset();
      m_fonts = SkinFonts();
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
