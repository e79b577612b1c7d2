// The game window for the keyboard and for screen readers: its title-bar
// buttons and the game page as accessible items, Tab and Enter, the focus ring.
#include <windows.h>
#include <oleacc.h>

#include <array>

#include "ClientSession.h"
#include "KeyboardFocus.h"
#include "VurerGame.h"

namespace {
// The title bar left to right, as it is read and as Tab walks it.
constexpr std::array<int, 9> kReadingOrder{kItemVip,  kItemTrial,    kItemPay,      kItemServer, kItemClear,
                                           kItemBoss, kItemMinimise, kItemMaximise, kItemClose};
constexpr int kPageItem = static_cast<int>(kReadingOrder.size());

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The words of the buttons' art, or for a pictured one what it does.
const wchar_t* ItemName(int item, bool maximised) {
  switch (item) {
    case kItemServer:
      return L"选服";
    case kItemClear:
      return L"清除缓存";
    case kItemBoss:
      return L"老板键";
    case kItemMinimise:
      return L"最小化";
    case kItemMaximise:
      return maximised ? L"还原" : L"最大化";
    case kItemClose:
      return L"关闭";
    case kItemVip:
      return L"VIP客服";
    case kItemPay:
      return L"扫码支付";
    case kItemTrial:
      return L"试玩账号";
    default:
      return L"";
  }
}

int IndexOf(int item) {
  for (size_t i = 0; i < kReadingOrder.size(); ++i) {
    if (kReadingOrder[i] == item) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

std::vector<AccessibleItem> CVurerGame::AccessibleItems() const {
  std::vector<AccessibleItem> items;
  const bool maximised = Maximised();
  for (int item : kReadingOrder) {
    AccessibleItem a;
    a.name = ItemName(item, maximised);
    a.role = ROLE_SYSTEM_PUSHBUTTON;
    if (item == kItemTrial) {
      a.rect = m_rects.trial;
      a.visible = m_bTrialShown && !Empty(a.rect);
    } else {
      const SkinButton& b = Button(static_cast<GameItem>(item));
      a.rect = b.rect;
      a.visible = !Empty(a.rect) && (item != kItemVip || ServiceReady());
      a.hot = b.state == 1;
      a.pressed = b.state == 2;
    }
    items.push_back(a);
  }
  AccessibleItem page;
  page.name = L"游戏页面";
  page.role = ROLE_SYSTEM_WINDOW;
  page.window = m_browser.Window();
  if (page.window) {
    GetWindowRect(page.window, &page.rect);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&page.rect), 2);
  }
  page.visible = page.window && IsWindowVisible(page.window);
  items.push_back(page);
  return items;
}

void CVurerGame::DoDefaultAction(int index) {
  if (index < 0 || index > kPageItem) return;
  PostMessageW(m_hWnd, WM_ACCESSIBLEPRESS, static_cast<WPARAM>(index), 0);
}

void CVurerGame::PressItem(int item) {
  switch (item) {
    case kItemTrial:
      if (m_bTrialShown) OpenActivation();
      return;
    case kItemVip:
      if (ServiceReady()) OnVipClick();  // the VIP button acts on its press
      return;
    default:
      break;
  }
  if (item < kItemServer || item > kGameItems) return;
  SkinButton& b = Button(static_cast<GameItem>(item));
  b.state = 0;
  InvalidateRect(m_hWnd, &b.rect, FALSE);
  switch (item) {
    case kItemServer:
    case kItemClose:
      AskLeaveGame();
      break;
    case kItemClear:
      StartClearing();
      break;
    case kItemBoss:
      OpenBossKeyDialog();
      break;
    case kItemMinimise:
      SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    case kItemMaximise:
      ToggleMaximised();
      RaiseNameChange(m_hWnd, IndexOf(kItemMaximise));  // 最大化 <-> 还原
      break;
    case kItemPay:
      OpenPay();
      break;
    default:
      break;
  }
}

const RECT* CVurerGame::FocusRingRect() const {
  if (!m_bFocused || m_nKeyFocus < 0 || m_nKeyFocus >= kPageItem || !FocusCuesShown(m_hWnd)) return nullptr;
  const int item = kReadingOrder[m_nKeyFocus];
  const RECT& rect = item == kItemTrial ? m_rects.trial : Button(static_cast<GameItem>(item)).rect;
  return Empty(rect) ? nullptr : &rect;
}

void CVurerGame::RedrawKeyFocus(int index) {
  if (index < 0 || index >= kPageItem) return;
  const int item = kReadingOrder[index];
  const RECT& rect = item == kItemTrial ? m_rects.trial : Button(static_cast<GameItem>(item)).rect;
  InvalidateRect(m_hWnd, &rect, FALSE);
}

void CVurerGame::SetKeyFocus(int index) {
  if (index < 0) return;
  const int old = m_nKeyFocus;
  if (index == kPageItem) {
    // Tab stays in the page from here; F6 there comes back to the buttons.
    if (!m_browser.FocusControl()) return;
    m_nKeyFocus = index;
    RedrawKeyFocus(old);
    return;
  }
  m_nKeyFocus = index;
  if (GetFocus() != m_hWnd) SetFocus(m_hWnd);
  m_bFocused = GetFocus() == m_hWnd;
  ShowFocusCues(m_hWnd);
  RedrawKeyFocus(old);
  RedrawKeyFocus(index);
  RaiseFocusEvent(m_hWnd, index);
}

void CVurerGame::MoveKeyFocus(bool backwards) {
  SetKeyFocus(NextFocus(AccessibleItems(), m_nKeyFocus, backwards));
}

bool CVurerGame::OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_TAB:
      if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
      MoveKeyFocus(GetKeyState(VK_SHIFT) < 0);
      return true;
    case VK_F6:
      // The other pane: from the title bar into the game page.
      if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
      SetKeyFocus(kPageItem);
      return true;
    case VK_RETURN:
    case VK_SPACE:
      if (m_nKeyFocus < 0 || m_nKeyFocus >= kPageItem) return false;
      PressItem(kReadingOrder[m_nKeyFocus]);
      return true;
    default:
      return false;
  }
}

bool CVurerGame::OnPageKey(MSG* msg) {
  // Tab is the game's (it cycles targets with it) and goes on to the page
  // untouched; F6 takes the keyboard to the title bar.
  if (msg->message != WM_KEYDOWN || msg->wParam != VK_F6 || msg->hwnd == m_hWnd) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  const HWND page = m_browser.Window();
  if (!page || (msg->hwnd != page && !IsChild(page, msg->hwnd))) return false;
  // To the first button (Shift+F6: the last).
  m_nKeyFocus = kPageItem;
  MoveKeyFocus(GetKeyState(VK_SHIFT) < 0);
  return true;
}

bool CVurerGame::OnAccessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_GETOBJECT:
      result = AnswerGetObject(m_hWnd, wParam, lParam, *this);
      return result != 0;
    case WM_KEYDOWN:
      return OnKeyDown(wParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      m_bFocused = message == WM_SETFOCUS;
      // Only a window the keyboard has used has a ring to show or hide.
      if (m_nKeyFocus >= 0 && m_nKeyFocus < kPageItem) {
        RedrawKeyFocus(m_nKeyFocus);
        RaiseStateChange(m_hWnd, m_nKeyFocus);
      }
      return false;
    case WM_ACCESSIBLEPRESS: {
      const int index = static_cast<int>(wParam);
      if (index == kPageItem) {
        SetKeyFocus(index);
      } else if (index >= 0 && index < kPageItem) {
        PressItem(kReadingOrder[index]);
      }
      return true;
    }
    default:
      return false;
  }
}

void CVurerGame::RaiseHoverChanges(const std::array<SkinButton, kGameItems>& before) {
  for (int item = 1; item <= kGameItems; ++item) {
    if (before[item - 1].state != m_buttons[item - 1].state) RaiseStateChange(m_hWnd, IndexOf(item));
  }
}
