#include "BossKeyDialog.h"

#include <objbase.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <oleacc.h>

#include "AppMessages.h"
#include "BossKey.h"
#include "FocusRingPlace.h"
#include "KeyboardFocus.h"
#include "SkinPaint.h"
#include "WindowScale.h"
#include "resource.h"
#include "skin_ids.h"

CBosskey::CBosskey(CWnd* parent, BossKeyTarget target) : CDialog(IDD_SKIN_DIALOG, parent), m_target(target) {}

CBosskey::~CBosskey() = default;

BOOL CBosskey::OnInitDialog() {
  CDialog::OnInitDialog();
  const HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  const int dpi = DpiForWindowAt(owner ? owner : m_hWnd, kBossKeySize96);
  const BossKeyLayout layout = LayOutBossKey(dpi);
  if (m_field.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x8, layout.field, m_hWnd, kFieldId)) {
    ShowWindow(m_field.m_hWnd, SW_SHOW);
    SetFocus(m_field.m_hWnd);
    const DWORD value = m_target.value ? *m_target.value : 0xFFFFFFFF;
    m_field.SetHotKey(MAKEWORD(LOBYTE(LOWORD(value)), LOBYTE(HIWORD(value))));
  }
  ApplyDpi(dpi);
  SetWindowPos(m_hWnd, nullptr, 0, 0, m_layout.size.cx, m_layout.size.cy, SWP_NOMOVE | SWP_NOZORDER);
  CenterWindow(owner);
  return TRUE;
}

void CBosskey::ApplyDpi(int dpi) {
  LoadPngResource(IDP_BOSS_FACE, m_imgFace, dpi);
  LoadPngResource(IDP_DIALOG_OK, m_imgOk, dpi);
  LoadPngResource(IDP_BOSS_CLOSE, m_imgClose, dpi);
  m_layout = LayOutBossKey(dpi);
  // States survive a change of DPI; only the places and the art change.
  m_close = {m_layout.close, m_close.state, &m_imgClose, Strip::Vertical, 0};
  m_ok = {m_layout.ok, m_ok.state, &m_imgOk, Strip::Vertical, 0};
  if (m_field.m_hWnd) {
    const RECT& f = m_layout.field;
    MoveWindow(m_field.m_hWnd, f.left, f.top, f.right - f.left, f.bottom - f.top, TRUE);
    // The field lets go of the old font before it is deleted.
    UniqueHFont font = CreatePointFont(kBossKeyFieldPoints, L"Arial", dpi);
    SendMessageW(m_field.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    m_fieldFont = std::move(font);
  }
  m_fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {12}, 0, dpi);
}

void CBosskey::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  const RECT suggested = SuggestedRectFor(m_hWnd, lParam);
  ApplyDpi(DpiForDpiChange(wParam, suggested, kBossKeySize96));
  SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, m_layout.size.cx, m_layout.size.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(m_hWnd, nullptr, FALSE);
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

std::vector<AccessibleItem> CBosskey::AccessibleItems() const {
  auto button = [](const wchar_t* name, const SkinButton& b) {
    AccessibleItem item{name, ROLE_SYSTEM_PUSHBUTTON, b.rect};
    item.hot = b.state == 1;
    return item;
  };
  std::vector<AccessibleItem> items;
  items.reserve(kItemCount);
  items.push_back(button(L"关闭", m_close));
  AccessibleItem prompt{L"请输入老板键:", ROLE_SYSTEM_STATICTEXT, m_layout.prompt};
  prompt.focusable = false;
  items.push_back(prompt);
  // The field is a real control: the system describes it (its value is the key).
  AccessibleItem field{L"老板键", ROLE_SYSTEM_HOTKEYFIELD, m_layout.field};
  field.window = m_field.m_hWnd;
  field.visible = m_field.m_hWnd != nullptr;
  items.push_back(field);
  items.push_back(button(L"确定", m_ok));
  return items;
}

int CBosskey::FocusedItem() const {
  const HWND focus = GetFocus();
  if (focus && focus == m_field.m_hWnd) return kFieldItem;
  return m_nFocus;
}

void CBosskey::DoDefaultAction(int index) { PostMessageW(m_hWnd, WM_ACCESSIBLEPRESS, static_cast<WPARAM>(index), 0); }

void CBosskey::Activate(int item) {
  if (item == kCloseItem) EndDialog(IDCANCEL);
  if (item == kOkItem) OnOK();
  if (item == kFieldItem) FocusItem(kFieldItem);
}

void CBosskey::FocusItem(int item) {
  if (item < 0) return;
  ShowFocusCues(m_hWnd);
  const bool moved = item != m_nFocus;
  m_nFocus = item;
  // On a button the keys must reach the dialog, not the field.
  SetFocus(item == kFieldItem && m_field.m_hWnd ? m_field.m_hWnd : m_hWnd);
  if (!moved) return;
  InvalidateRect(m_hWnd, nullptr, FALSE);
  // The field's own focus event comes from the system.
  if (item != kFieldItem) RaiseFocusEvent(m_hWnd, item);
}

// The plain window pre-translation, but for the keys that leave the field
// and those a focused button answers.
BOOL CBosskey::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN) return FALSE;
  const bool inField = m_field.m_hWnd && msg->hwnd == m_field.m_hWnd;
  if (!inField && msg->hwnd != m_hWnd) return FALSE;
  // In the field every key, Tab too, may be the combination being typed:
  // F6 (Shift+F6 backwards) leaves it for the buttons. On a button Tab
  // walks on, and F6 goes back to the field.
  const bool chord = GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
  const bool backwards = GetKeyState(VK_SHIFT) < 0;
  if (inField) {
    if (msg->wParam != VK_F6 || chord) return FALSE;
    FocusItem(NextFocus(AccessibleItems(), kFieldItem, backwards));
    return TRUE;
  }
  if (msg->wParam == VK_TAB && !chord) {
    FocusItem(NextFocus(AccessibleItems(), m_nFocus, backwards));
    return TRUE;
  }
  if (msg->wParam == VK_F6 && !chord) {
    FocusItem(kFieldItem);
    return TRUE;
  }
  switch (msg->wParam) {
    case VK_RETURN:
    case VK_SPACE:
      ShowFocusCues(m_hWnd);
      Activate(m_nFocus);
      return TRUE;
    case VK_ESCAPE:
      Activate(kCloseItem);
      return TRUE;
    default:
      return FALSE;
  }
}

void CBosskey::OnPaint() {
  const BossKeyLayout& l = m_layout;
  PaintBuffered(m_hWnd, l.size.cx, l.size.cy, kTextHintClearTypeGridFit, [&](Gdiplus::Graphics& g) {
    DrawWholeImage(g, m_imgFace.Get(), 0, 0, l.size.cx, l.size.cy);
    DrawButton(g, m_close);
    DrawButton(g, m_ok);
    if ((m_nFocus == kCloseItem || m_nFocus == kOkItem) && GetFocus() != m_field.m_hWnd && FocusCuesShown(m_hWnd)) {
      DrawFocusRing(g, FocusRingAround(m_nFocus == kCloseItem ? m_close.rect : m_ok.rect, l.dpi, l.size), l.dpi);
    }
    if (!m_fonts.fonts.empty() && m_fonts.fonts[0]) {
      Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFF)};
      Gdiplus::StringFormat format(0, 0);
      const int drop = m_fonts.fallback ? l.fallbackDrop : 0;
      g.DrawString(L"\u8BF7\u8F93\u5165\u8001\u677F\u952E:", -1, m_fonts.fonts[0].get(),
                   RectFromBounds(l.prompt.left, l.prompt.top + drop, l.prompt.right, l.prompt.bottom + drop),
                   &format, &white);  // 请输入老板键:
    }
  });
}

void CBosskey::OnMouseMove(POINT point) {
  const int before[] = {m_close.state, m_ok.state};
  SkinButton* buttons[] = {&m_close, &m_ok};
  bool inside = false;
  for (int i = 0; i < 2 && !inside; ++i) {
    if (PtInRect(&buttons[i]->rect, point)) {
      inside = true;
      if (buttons[i]->state == 0) {
        buttons[i]->state = 1;
        buttons[1 - i]->state = 0;
        InvalidateRect(m_hWnd, &m_close.rect, FALSE);
        InvalidateRect(m_hWnd, &m_ok.rect, FALSE);
      }
    }
  }
  if (!inside) {
    m_close.state = 0;
    m_ok.state = 0;
    InvalidateRect(m_hWnd, &m_close.rect, FALSE);
    InvalidateRect(m_hWnd, &m_ok.rect, FALSE);
  }
  // Hover is a state a screen reader hears about, as every other.
  if (before[0] != m_close.state) RaiseStateChange(m_hWnd, kCloseItem);
  if (before[1] != m_ok.state) RaiseStateChange(m_hWnd, kOkItem);
}

void CBosskey::OnLButtonDown(POINT point) {
  if (PtInRect(&m_close.rect, point) || PtInRect(&m_ok.rect, point)) return;
  BeginWindowDrag(m_hWnd);
}

void CBosskey::OnLButtonUp(POINT point) {
  if (PtInRect(&m_close.rect, point)) {
    if (m_close.state == 1) Activate(kCloseItem);
  } else if (PtInRect(&m_ok.rect, point)) {
    Activate(kOkItem);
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
    case WM_DPICHANGED:
      OnDpiChanged(wParam, lParam);
      return 0;
    case WM_SETFOCUS:
      // The dialog manager would hand the focus on to the field; a focused
      // button keeps it on the dialog.
      if (m_nFocus != kFieldItem) {
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && m_nFocus != kFieldItem) {
        const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
        SetFocus(m_hWnd);
        return result;
      }
      break;
    case WM_ACCESSIBLEPRESS:
      Activate(static_cast<int>(wParam));
      return 0;
    case WM_PARENTNOTIFY:
      // A click into the field takes the focus from a button.
      if (LOWORD(wParam) == WM_LBUTTONDOWN && m_nFocus != kFieldItem) {
        m_nFocus = kFieldItem;
        InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      break;
    case WM_UPDATEUISTATE:
      InvalidateRect(m_hWnd, nullptr, FALSE);  // the focus ring comes or goes
      break;
    case WM_GETOBJECT:
      if (const LRESULT answer = AnswerGetObject(m_hWnd, wParam, lParam, *this)) return answer;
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
