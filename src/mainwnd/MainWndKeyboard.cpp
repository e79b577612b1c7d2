// The main window for the keyboard and for screen readers: its buttons and
// page area as the skinned items, what pressing one does, and F6 coming
// back from the page area.
#include <oleacc.h>

#include "AppMessages.h"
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
  items.push_back(ChildWindowItem(L"页面", m_pWebDlg ? m_pWebDlg->m_hWnd : nullptr, PageRect()));
  return items;
}

void CMainWnd::Press(int index) {
  if (index >= 0 && index < kMainPageItem) PressButton(kMainReadingOrder[index]);
}

bool CMainWnd::FocusChild(int index) {
  // Tab stays in the page from here; F6 there comes back as WM_PAGEKEYSOUT.
  return index == kMainPageItem && m_pWebDlg && m_pWebDlg->TakeKeyboardFocus();
}

void CMainWnd::PressButton(int button) {
  m_buttons[button].state = 0;
  Redraw();
  RunButton(button);
}

bool CMainWnd::OnAccessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_PAGEKEYSOUT) {
    // F6 in the page: to the first button (Shift+F6: the last).
    m_items.FocusNextFrom(kMainPageItem, wParam != 0);
    result = 0;
    return true;
  }
  return m_items.OnMessage(message, wParam, lParam, result);
}
