/*
 * Keeps the keyboard focus and the screen-reader state for one skinned window's items. The item
 * list is fetched fresh from the SkinnedWindow on each call and never cached. focus_ holds the
 * index the keyboard is on (-1: none), and focused_ whether the window itself has the system
 * focus; the ring shows only when both are set and the system shows focus cues. Messages come in
 * through OnMessage, the window's keys through OnKey, and F6 from child windows through
 * OnChildKey. Focus moves go through FocusItem, which either hands the keyboard to a child window
 * or takes it back and repaints the ring. Default actions from a screen reader are posted back as
 * WM_ACCESSIBLEPRESS and run by Act.
 */
#include "SkinnedItems.h"

#include <oleacc.h>

#include <utility>

#include "KeyboardFocus.h"

namespace {
// A negative GetKeyState result means the key is down.
bool ChordHeld() { return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0; }
bool ShiftHeld() { return GetKeyState(VK_SHIFT) < 0; }
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// True for the child itself or any window under it; false when either handle is null.
bool Inside(HWND child, HWND focus) { return child && focus && (focus == child || IsChild(child, focus)); }
bool IsOption(const AccessibleItem& item) {
  return item.role == ROLE_SYSTEM_RADIOBUTTON || item.role == ROLE_SYSTEM_CHECKBUTTON;
}
}  // namespace

AccessibleItem ChildWindowItem(std::wstring name, HWND window, const RECT& rect) {
  AccessibleItem item{std::move(name), ROLE_SYSTEM_WINDOW, rect};
  item.window = window;
  item.visible = window && IsWindowVisible(window);
  return item;
}

bool SkinnedWindow::FocusChild(int index) {
  const std::vector<AccessibleItem> items = AccessibleItems();
  if (index < 0 || index >= static_cast<int>(items.size()) || !items[index].window) return false;
  SetFocus(items[index].window);
  // The child may not take the focus, so the result checks where the focus actually ended up.
  return Inside(items[index].window, GetFocus());
}

bool SkinnedItems::ValidIndex(const std::vector<AccessibleItem>& items, int index) const {
  return index >= 0 && index < static_cast<int>(items.size());
}

int SkinnedItems::FirstChildItem(const std::vector<AccessibleItem>& items) const {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].window && items[i].visible) return static_cast<int>(i);
  }
  return -1;
}

bool SkinnedItems::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_GETOBJECT:
      result = AnswerGetObject(hwnd_, wParam, lParam, *this);
      // A zero answer lets the window's own handling run.
      return result != 0;
    case WM_KEYDOWN:
      return OnKey(wParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      OnFocusChange(message == WM_SETFOCUS);
      // Returns false so the window still sees these focus messages itself.
      return false;
    case WM_UPDATEUISTATE:
      // The system's focus cues come or go: so does the ring.
      if (focus_ >= 0 && !OnChild()) window_.RepaintRing(focus_, focus_);
      return false;
    case WM_PARENTNOTIFY: {
      // A click into a child window takes the keyboard from the items.
      if (LOWORD(wParam) != WM_LBUTTONDOWN) return false;
      // Cast through short so that negative coordinates keep their sign.
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const std::vector<AccessibleItem> items = window_.AccessibleItems();
      for (size_t i = 0; i < items.size(); ++i) {
        // Only child-window items count, and a click into the child that already holds the focus
        // changes nothing.
        if (!items[i].window || !PtInRect(&items[i].rect, point) || focus_ == static_cast<int>(i)) continue;
        const int old = focus_;
        focus_ = static_cast<int>(i);
        // The ring leaves the old item for none, because the keyboard is now in the child window.
        window_.RepaintRing(old, -1);
        break;
      }
      return false;
    }
    case WM_ACCESSIBLEPRESS:
      Act(static_cast<int>(wParam));
      return true;
    default:
      return false;
  }
}

bool SkinnedItems::OnKey(WPARAM key) {
  const std::vector<AccessibleItem> items = window_.AccessibleItems();
  // Before any key has moved the focus, keys start from the window's KeyStart.
  const int current = focus_ >= 0 ? focus_ : window_.KeyStart();
  // `own` means a visible item drawn by the window itself, not a child window.
  const bool own = ValidIndex(items, current) && !items[current].window && items[current].visible;
  switch (key) {
    case VK_TAB:
      // With Ctrl or Alt held, Tab is left to the window and the system.
      if (ChordHeld()) return false;
      FocusItem(NextFocus(items, current, ShiftHeld()));
      return true;
    case VK_F6: {
      // The other pane: from the window's own items into its child window.
      if (ChordHeld()) return false;
      const int child = FirstChildItem(items);
      // With no visible child window, F6 is left unused.
      if (child < 0) return false;
      FocusItem(child);
      return true;
    }
    case VK_RETURN:
      // Enter presses a focused button or link; on an option box it is the
      // window's default button's, if it has one.
      if (own && !IsOption(items[current])) {
        window_.Press(current);
      } else if (const int enter = window_.EnterItem(); enter >= 0) {
        window_.Press(enter);
      } else {
        return false;
      }
      return true;
    case VK_SPACE:
      if (!own) return false;
      // Space first puts the ring on the item, e.g. when the keys started from KeyStart with no
      // ring shown yet.
      FocusItem(current);
      window_.Press(current);
      return true;
    case VK_ESCAPE:
      if (const int escape = window_.EscapeItem(); escape >= 0) {
        window_.Press(escape);
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool SkinnedItems::OnChildKey(const MSG& msg) {
  // Only plain F6 in a window other than this one counts; Tab inside a child stays with the child.
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_F6 || msg.hwnd == hwnd_ || ChordHeld()) return false;
  const std::vector<AccessibleItem> items = window_.AccessibleItems();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!Inside(items[i].window, msg.hwnd)) continue;
    // To the next item (Shift+F6: the previous), wrapping round.
    FocusNextFrom(static_cast<int>(i), ShiftHeld());
    return true;
  }
  return false;
}

void SkinnedItems::FocusItem(int index) {
  const std::vector<AccessibleItem> items = window_.AccessibleItems();
  if (!ValidIndex(items, index)) return;
  const int old = focus_;
  if (items[index].window) {
    // The child's own focus event comes from the system.
    if (!window_.FocusChild(index)) return;
    focus_ = index;
    if (old != index) window_.RepaintRing(old, -1);
    return;
  }
  // A key moved the focus, so the system's focus cues are turned on.
  ShowFocusCues(hwnd_);
  focus_ = index;
  // On an item of its own the keys must reach the window, not a child.
  if (GetFocus() != hwnd_) SetFocus(hwnd_);
  focused_ = GetFocus() == hwnd_;
  if (old == index) return;
  // The ring repaint and the focus event happen only when the item actually changed.
  window_.RepaintRing(old, index);
  RaiseFocusEvent(hwnd_, index);
}

void SkinnedItems::FocusNextFrom(int index, bool backwards) {
  FocusItem(NextFocus(window_.AccessibleItems(), index, backwards));
}

void SkinnedItems::Forget() {
  const int old = focus_;
  focus_ = -1;
  // Repaints only when a ring could have been showing.
  if (old >= 0) window_.RepaintRing(old, -1);
}

bool SkinnedItems::OnChild() const {
  const std::vector<AccessibleItem> items = window_.AccessibleItems();
  return ValidIndex(items, focus_) && items[focus_].window != nullptr;
}

void SkinnedItems::OnFocusChange(bool focused) {
  focused_ = focused;
  // Only a window the keyboard has used has a ring to show or hide.
  if (focus_ < 0 || OnChild()) return;
  window_.RepaintRing(focus_, focus_);
  // Tells the screen reader that the item's focused state changed along with the window's.
  RaiseStateChange(hwnd_, focus_);
}

std::optional<RECT> SkinnedItems::RingRect() const {
  // No ring unless the window holds the keyboard, an item was chosen and the system shows focus
  // cues.
  if (!focused_ || focus_ < 0 || !hwnd_ || !FocusCuesShown(hwnd_)) return std::nullopt;
  const std::vector<AccessibleItem> items = window_.AccessibleItems();
  if (!ValidIndex(items, focus_)) return std::nullopt;
  const AccessibleItem& item = items[focus_];
  if (item.window || !item.visible || Empty(item.rect)) return std::nullopt;
  return item.rect;
}

void SkinnedItems::RaiseLightChanges() {
  const std::vector<AccessibleItem> items = window_.AccessibleItems();
  // Resizing keeps the old values and starts any new items at 0 (neither hot nor pressed).
  light_.resize(items.size(), 0);
  for (size_t i = 0; i < items.size(); ++i) {
    // Pressed outranks hot: an item that is both counts as 2.
    const int light = items[i].pressed ? 2 : (items[i].hot ? 1 : 0);
    if (light == light_[i]) continue;
    light_[i] = light;
    RaiseStateChange(hwnd_, static_cast<int>(i));
  }
}

int SkinnedItems::FocusedItem() const {
  // A child window that has the keyboard is the focused item, however it got it.
  const HWND focus = GetFocus();
  // When this window or no window has the focus, the answer is focus_.
  if (focus && focus != hwnd_) {
    const std::vector<AccessibleItem> items = window_.AccessibleItems();
    for (size_t i = 0; i < items.size(); ++i) {
      if (Inside(items[i].window, focus)) return static_cast<int>(i);
    }
  }
  return focus_;
}

void SkinnedItems::DoDefaultAction(int index) {
  // The item acts from the message loop, as a click does, not inside the
  // screen reader's call.
  PostMessageW(hwnd_, WM_ACCESSIBLEPRESS, static_cast<WPARAM>(index), 0);
}

void SkinnedItems::Act(int index) {
  const std::vector<AccessibleItem> items = window_.AccessibleItems();
  // The index comes from a posted message and may no longer fit the list, so it is checked again
  // here.
  if (!ValidIndex(items, index) || !items[index].visible) return;
  if (items[index].window) {
    // A child window's item takes the keyboard instead of being pressed, since Press never serves
    // child windows.
    FocusItem(index);
  } else {
    window_.Press(index);
  }
}
