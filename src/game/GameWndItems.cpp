// The game window's title bar as the player uses it: painted from its face
// (GameTitleBar), its items under the mouse, the keys and screen readers,
// what pressing one does, and the prompts its buttons open.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <oleacc.h>

#include <array>
#include <utility>

#include "AppMessages.h"
#include "BossKeyDialog.h"
#include "ClientSession.h"
#include "Settings.h"
#include "SkinPaint.h"
#include "VurerGame.h"

namespace {
constexpr wchar_t kLeaveGameQuestion[] = L"\u786E\u5B9A\u8981\u9000\u51FA\u5F53\u524D\u6B63\u5728\u73A9\u7684\u6E38\u620F\u5417\uFF1F";  // 确定要退出当前正在玩的游戏吗？
constexpr wchar_t kExitCaption[] = L"\u9000\u51FA\u63D0\u793A";  // 退出提示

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
      a.rect = m_titleBar.Rects().trial;
      a.visible = m_bTrialShown && !Empty(a.rect);
    } else {
      const SkinButton& b = m_titleBar.Button(static_cast<GameItem>(item));
      a.rect = b.rect;
      a.visible = !Empty(a.rect) && (item != kItemVip || ServiceReady());
      a.hot = b.state == 1;
      a.pressed = b.state == 2;
    }
    items.push_back(a);
  }
  const HWND page = m_browser.Window();
  RECT rect{};
  if (page) {
    GetWindowRect(page, &rect);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
  }
  items.push_back(ChildWindowItem(L"游戏页面", page, rect));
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
      if (m_bTrialShown) m_pages.OpenActivation();
      return;
    case kItemVip:
      if (ServiceReady()) OnVipClick();  // the VIP button acts on its press
      return;
    default:
      break;
  }
  if (item < kItemServer || item > kGameItems) return;
  SkinButton& b = m_titleBar.Button(static_cast<GameItem>(item));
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
      m_pages.OpenPay();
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
    const RECT& rect =
        item == kItemTrial ? m_titleBar.Rects().trial : m_titleBar.Button(static_cast<GameItem>(item)).rect;
    InvalidateRect(m_hWnd, &rect, FALSE);
  }
}

void CVurerGame::OnPaint() {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  TitleBarScene scene;
  scene.maximised = Maximised();
  scene.clearing = IsClearing();
  scene.vipLit = VipLit();
  scene.vipBlinking = Blinking();
  scene.trialShown = m_bTrialShown;
  scene.trialCell = m_animations.TrialCell();
  scene.spinnerCell = m_animations.SpinnerCell();
  scene.serverName = m_strServerName;
  scene.ring = m_items.RingRect();
  // Only what needs it is composed: a trial or spinner frame redraws a few
  // hundred pixels, not the window. Composing the whole window for each
  // frame took longer than a frame lasts, so the window was always due for
  // painting and the page windows over it were never painted.
  PaintBufferedUpdate(m_hWnd, kTextHintDefault,
                      [&](Gdiplus::Graphics& g) { m_titleBar.Paint(g, client.right, client.bottom, scene); });
}

void CVurerGame::OnMouseMove(POINT point) {
  const int found =
      m_titleBar.TrackPointer(m_hWnd, point, ServiceReady(), Blinking(), m_bTrialShown, IsClearing());
  if (found == kItemBoss) {
    if (!m_titleBar.TipShown()) m_titleBar.ShowBossTip(true, m_session.BossKeyName());
  } else if (found == kItemServer || found == kItemClear || found == kItemMaximise || found == kItemClose) {
    m_titleBar.ShowBossTip(false, {});
  }
  if (!m_bTracking) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
    m_bTracking = TrackMouseEvent(&track) != 0;
  }
  m_items.RaiseLightChanges();
}

void CVurerGame::OnLButtonDown(POINT point) {
  for (GameItem item : {kItemMinimise, kItemMaximise, kItemClose}) {
    SkinButton& b = m_titleBar.Button(item);
    if (PtInRect(&b.rect, point)) {
      if (b.state == 1) {
        b.state = 2;
        InvalidateRect(m_hWnd, &b.rect, FALSE);
      }
      return;
    }
  }
  if (m_bTrialShown && PtInRect(&m_titleBar.Rects().trial, point)) return;
  if (ServiceReady() && PtInRect(&m_titleBar.Button(kItemVip).rect, point)) {
    OnVipClick();
    return;
  }
  if (PtInRect(&m_titleBar.Rects().caption, point) && !Maximised()) BeginWindowDrag(m_hWnd);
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
    const SkinButton& b = m_titleBar.Button(item);
    return PtInRect(&b.rect, point) && b.state == required;
  };
  if (hit(kItemServer, 1)) {
    PressItem(kItemServer);
  } else if (m_bTrialShown && PtInRect(&m_titleBar.Rects().trial, point)) {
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
