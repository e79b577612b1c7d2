#include "SkinDialog.h"

#include <objbase.h>
#include <gdiplus.h>

#include "FocusRingPlace.h"
#include "KeyboardFocus.h"
#include "WindowScale.h"

BOOL CSkinDialog::PreTranslateMessage(MSG* msg) { return m_items.OnChildKey(*msg) ? TRUE : FALSE; }

void CSkinDialog::FitToOwner(HWND owner) {
  ApplyDpi(DpiForWindowAt(owner ? owner : m_hWnd, Size96()));
  const SIZE size = Size();
  SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
}

void CSkinDialog::DrawRing(Gdiplus::Graphics& g, int dpi) const {
  if (const std::optional<RECT> ring = m_items.RingRect()) {
    DrawFocusRing(g, FocusRingAround(*ring, dpi, Size()), dpi);
  }
}

void CSkinDialog::LightButtons(std::initializer_list<SkinButton*> buttons, POINT point) {
  for (SkinButton* button : buttons) {
    const bool inside = PtInRect(&button->rect, point) != FALSE;
    const int state = inside ? (button->state != 0 ? button->state : 1) : 0;
    if (state == button->state) continue;
    button->state = state;
    InvalidateRect(m_hWnd, &button->rect, FALSE);
  }
  m_items.RaiseLightChanges();
}

void CSkinDialog::OnMouse(UINT message, POINT point) {
  if (message == WM_MOUSEMOVE) OnMouseMove(point);
  if (message == WM_LBUTTONDOWN) OnLButtonDown(point);
  if (message == WM_LBUTTONUP) OnLButtonUp(point);
}

void CSkinDialog::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  const RECT suggested = SuggestedRectFor(m_hWnd, lParam);
  ApplyDpi(DpiForDpiChange(wParam, suggested, Size96()));
  const SIZE size = Size();
  SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT CSkinDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) {
    // The dialog has no controls for the dialog manager to move between.
    if (!OnDialogKey(wParam)) m_items.OnKey(wParam);
    return 0;
  }
  if (LRESULT result = 0; m_items.OnMessage(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      OnMouse(message, PointFromLParam(lParam));
      break;
    case WM_DPICHANGED:
      OnDpiChanged(wParam, lParam);
      return 0;
    case WM_SETFOCUS:
      // The dialog manager would hand the focus on to a child window; an
      // item of the dialog's own keeps it on the dialog.
      if (!m_items.OnChild()) return 0;
      break;
    case WM_ACTIVATE:
      // Without the focus on the dialog (or a child the keyboard is in) the
      // keys would arrive as system keys.
      if (LOWORD(wParam) != WA_INACTIVE && !m_items.OnChild()) {
        const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        if (GetFocus() != m_hWnd) SetFocus(m_hWnd);
        return result;
      }
      break;
    case WM_UPDATEUISTATE:
      InvalidateRect(m_hWnd, nullptr, FALSE);  // the focus ring comes or goes
      break;
    case WM_DESTROY:
      ReleaseSkin();
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
