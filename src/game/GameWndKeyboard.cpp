// The game window for the keyboard and for screen readers: its title-bar
// buttons and the game page as the skinned items, and what pressing one does.
#include <windows.h>
#include <oleacc.h>

#include <array>

#include "ClientSession.h"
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

void CVurerGame::Press(int index) {
  if (index >= 0 && index < kPageItem) PressItem(kReadingOrder[index]);
}

bool CVurerGame::FocusChild(int index) {
  // Tab stays in the page from here; F6 there comes back to the buttons.
  return index == kPageItem && m_browser.FocusControl();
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

void CVurerGame::RepaintRing(int from, int to) {
  // The ring is drawn inside its button.
  for (int index : {from, to}) {
    if (index < 0 || index >= kPageItem) continue;
    const int item = kReadingOrder[index];
    const RECT& rect = item == kItemTrial ? m_rects.trial : Button(static_cast<GameItem>(item)).rect;
    InvalidateRect(m_hWnd, &rect, FALSE);
  }
}
