#include "BossKeyDialog.h"

#include <objbase.h>
#include <commctrl.h>
#include <gdiplus.h>

#include "AppMessages.h"
#include "BossKey.h"
#include "SkinPaint.h"
#include "resource.h"
#include "skin_ids.h"

CBosskey::CBosskey(CWnd* parent, BossKeyTarget target) : CDialog(IDD_SKIN_DIALOG, parent), m_target(target) {}

CBosskey::~CBosskey() = default;

BOOL CBosskey::OnInitDialog() {
  CDialog::OnInitDialog();
  LoadPngResource(IDP_BOSS_FACE, m_imgFace);
  LoadPngResource(IDP_DIALOG_OK, m_imgOk);
  LoadPngResource(IDP_BOSS_CLOSE, m_imgClose);
  m_close = {{kWidth - 11, 0, kWidth, 11}, 0, &m_imgClose, Strip::Vertical, 0};
  m_ok = {{kWidth - 116, 73, kWidth - 56, 94}, 0, &m_imgOk, Strip::Vertical, 0};
  SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
  CenterWindow(m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr);

  m_fieldFont = CreatePointFont(100, L"Arial");
  if (m_field.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x8, RECT{134, 72, 225, 94}, m_hWnd, kFieldId)) {
    SendMessageW(m_field.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_fieldFont.get()), TRUE);
    ShowWindow(m_field.m_hWnd, SW_SHOW);
    SetFocus(m_field.m_hWnd);
    const DWORD value = m_target.value ? *m_target.value : 0xFFFFFFFF;
    m_field.SetHotKey(MAKEWORD(LOBYTE(LOWORD(value)), LOBYTE(HIWORD(value))));
  }
  m_fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {12});
  return TRUE;
}

bool CBosskey::ApplyKey() {
  const WORD field = m_field.GetHotKey();
  const BYTE key = LOBYTE(field);
  const BYTE flags = HIBYTE(field);
  const DWORD combined = MAKELONG(key, flags);
  if (!m_target.value || combined == *m_target.value) return true;
  const HotKeyRegistration registration = RegistrationOf(combined);
  UnregisterHotKey(m_target.window, kBossHotKeyId);
  if (!RegisterHotKey(m_target.window, kBossHotKeyId, registration.modifiers, registration.virtualKey)) {
    MessageBoxW(m_hWnd, L"\u6CE8\u518C\u70ED\u952E\u5931\u8D25", L"ZanduSablor", MB_OK);  // 注册热键失败
    return false;
  }
  *m_target.value = combined;
  if (m_target.name) *m_target.name = HotKeyName(key, flags);
  return true;
}

void CBosskey::OnOK() {
  if (ApplyKey()) EndDialog(IDOK);
}

// The plain window pre-translation: no dialog keys.
BOOL CBosskey::PreTranslateMessage(MSG*) { return FALSE; }

void CBosskey::OnPaint() {
  PaintBuffered(m_hWnd, kWidth, kHeight, kTextHintClearTypeGridFit, [&](Gdiplus::Graphics& g) {
    if (Gdiplus::Image* face = m_imgFace.Get()) {
      g.DrawImage(face, Gdiplus::Rect(0, 0, kWidth, kHeight), 0, 0, kWidth, kHeight, Gdiplus::UnitPixel);
    }
    DrawButton(g, m_close);
    DrawButton(g, m_ok);
    if (!m_fonts.fonts.empty() && m_fonts.fonts[0]) {
      Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFF)};
      Gdiplus::StringFormat format(0, 0);
      const float y = m_fonts.fallback ? 74.0f : 73.0f;
      g.DrawString(L"\u8BF7\u8F93\u5165\u8001\u677F\u952E:", -1, m_fonts.fonts[0].get(), Gdiplus::RectF(50, y, 84, 20),
                   &format, &white);  // 请输入老板键:
    }
  });
}

void CBosskey::OnMouseMove(POINT point) {
  SkinButton* buttons[] = {&m_close, &m_ok};
  for (int i = 0; i < 2; ++i) {
    if (PtInRect(&buttons[i]->rect, point)) {
      if (buttons[i]->state == 0) {
        buttons[i]->state = 1;
        buttons[1 - i]->state = 0;
        InvalidateRect(m_hWnd, &m_close.rect, FALSE);
        InvalidateRect(m_hWnd, &m_ok.rect, FALSE);
      }
      return;
    }
  }
  m_close.state = 0;
  m_ok.state = 0;
  InvalidateRect(m_hWnd, &m_close.rect, FALSE);
  InvalidateRect(m_hWnd, &m_ok.rect, FALSE);
}

void CBosskey::OnLButtonDown(POINT point) {
  if (PtInRect(&m_close.rect, point) || PtInRect(&m_ok.rect, point)) return;
  BeginWindowDrag(m_hWnd);
}

void CBosskey::OnLButtonUp(POINT point) {
  if (PtInRect(&m_close.rect, point)) {
    if (m_close.state == 1) EndDialog(IDCANCEL);
  } else if (PtInRect(&m_ok.rect, point)) {
    OnOK();
  }
}

LRESULT CBosskey::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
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
      for (SkinImage* image : {&m_imgFace, &m_imgOk, &m_imgClose}) image->Reset();
      m_fonts = SkinFonts();
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
