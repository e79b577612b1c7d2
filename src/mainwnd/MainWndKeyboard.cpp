// The main window for the keyboard and for screen readers: its buttons and
// page area as accessible items, Tab and Enter, the focus ring.
#include <oleacc.h>

#include "AppMessages.h"
#include "KeyboardFocus.h"
#include "MainWnd.h"
#include "WebDlg.h"

std::vector<AccessibleItem> CMainWnd::AccessibleItems() const {
  std::vector<AccessibleItem> items;
  for (MainButton button : kMainReadingOrder) {
    AccessibleItem item;
    item.name = MainButtonName(button);
    item.role = (button == kBtnClose || button == kBtnMinimise) ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_LINK;
    item.rect = m_buttons[button].rect;
    item.hot = m_buttons[button].state == 1;
    item.pressed = m_buttons[button].state == 2;
    items.push_back(item);
  }
  AccessibleItem page;
  page.name = L"页面";
  page.role = ROLE_SYSTEM_WINDOW;
  page.rect = PageRect();
  page.window = m_pWebDlg ? m_pWebDlg->m_hWnd : nullptr;
  page.visible = page.window && IsWindowVisible(page.window);
  items.push_back(page);
  return items;
}

void CMainWnd::DoDefaultAction(int index) {
  if (index < 0 || index > kMainPageItem) return;
  PostMessageW(m_hWnd, WM_ACCESSIBLEPRESS, static_cast<WPARAM>(index), 0);
}

void CMainWnd::PressButton(int button) {
  m_buttons[button].state = 0;
  Redraw();
  RunButton(button);
}

const RECT* CMainWnd::FocusRingRect() const {
  if (!m_bFocused || m_nKeyFocus < 0 || m_nKeyFocus >= kMainPageItem || !FocusCuesShown(m_hWnd)) return nullptr;
  return &m_buttons[kMainReadingOrder[m_nKeyFocus]].rect;
}

void CMainWnd::SetKeyFocus(int index) {
  if (index < 0) return;
  if (index == kMainPageItem) {
    // Tab stays in the page from here; F6 there comes back as WM_PAGEKEYSOUT.
    if (!m_pWebDlg || !m_pWebDlg->TakeKeyboardFocus()) return;
    m_nKeyFocus = index;
    Redraw();
    return;
  }
  m_nKeyFocus = index;
  if (GetFocus() != m_hWnd) SetFocus(m_hWnd);
  m_bFocused = GetFocus() == m_hWnd;
  ShowFocusCues(m_hWnd);
  Redraw();
  RaiseFocusEvent(m_hWnd, index);
}

void CMainWnd::MoveKeyFocus(bool backwards) { SetKeyFocus(NextFocus(AccessibleItems(), m_nKeyFocus, backwards)); }

bool CMainWnd::OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_TAB:
      if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
      MoveKeyFocus(GetKeyState(VK_SHIFT) < 0);
      return true;
    case VK_F6:
      // The other pane: from the buttons into the page.
      if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
      SetKeyFocus(kMainPageItem);
      return true;
    case VK_RETURN:
    case VK_SPACE:
      if (m_nKeyFocus < 0 || m_nKeyFocus >= kMainPageItem) return false;
      PressButton(kMainReadingOrder[m_nKeyFocus]);
      return true;
    default:
      return false;
  }
}

void CMainWnd::RaiseHoverChanges(const std::array<SkinButton, kMainButtons>& before) {
  for (size_t i = 0; i < kMainReadingOrder.size(); ++i) {
    const MainButton button = kMainReadingOrder[i];
    if (before[button].state != m_buttons[button].state) RaiseStateChange(m_hWnd, static_cast<int>(i));
  }
}

void CMainWnd::OnFocusChange(bool focused) {
  m_bFocused = focused;
  // Only a window the keyboard has used has a ring to show or hide.
  if (m_nKeyFocus >= 0 && m_nKeyFocus < kMainPageItem) {
    Redraw();
    RaiseStateChange(m_hWnd, m_nKeyFocus);
  }
}

bool CMainWnd::OnAccessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_GETOBJECT:
      result = AnswerGetObject(m_hWnd, wParam, lParam, *this);
      return result != 0;
    case WM_KEYDOWN:
      return OnKeyDown(wParam);
    case WM_SETFOCUS:
      OnFocusChange(true);
      return false;
    case WM_KILLFOCUS:
      OnFocusChange(false);
      return false;
    case WM_PAGEKEYSOUT:
      // F6 in the page: to the first button (Shift+F6: the last).
      m_nKeyFocus = kMainPageItem;
      MoveKeyFocus(wParam != 0);
      return true;
    case WM_ACCESSIBLEPRESS: {
      const int index = static_cast<int>(wParam);
      if (index == kMainPageItem) {
        SetKeyFocus(index);
      } else if (index >= 0 && index < kMainPageItem) {
        PressButton(kMainReadingOrder[index]);
      }
      return true;
    }
    default:
      return false;
  }
}
