/*
 * Tests SkinnedItems, which gives a SkinnedWindow's drawn items keyboard focus, a focus ring, key
 * presses, screen-reader default actions and state-change events. ItemsWindow is a real popup with
 * a STATIC child, and its window procedure offers every message to items.OnMessage first. The
 * tests drive it in three ways: keys sent straight to the popup, child keys handed to OnChildKey
 * as the message loop would, and Pump for anything posted. The window's overrides report five
 * fixed items and record the index each Press receives. keyStart, enterItem, escapeItem and hot
 * let each case set what the window answers.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <vector>

#include "SkinnedItems.h"

namespace {

// A skinned window of five items: a button, a text, an option box, a hidden
// button and a child window that takes the keyboard itself.
class ItemsWindow final : public SkinnedWindow {
 public:
  static constexpr const wchar_t* kClass = L"QeSkinnedItemsTestWindow";
  // These are indices into the vector AccessibleItems returns. Tab walks them in this order,
  // skipping the text and the hidden button.
  enum { kButton, kText, kOption, kHidden, kChild };

  ItemsWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    // The result is not checked: every later ItemsWindow in the run finds the class already
    // registered with the same procedure.
    RegisterClassW(&wc);
    // Passing this as the create parameter lets Proc bind the object at WM_NCCREATE, so hwnd_ is
    // set before CreateWindowExW returns.
    hwnd_ = CreateWindowExW(0, kClass, L"items", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                            wc.hInstance, this);
    child_ = CreateWindowExW(0, L"STATIC", L"page", WS_CHILD | WS_VISIBLE, 0, 100, 300, 100, hwnd_, nullptr,
                             wc.hInstance, nullptr);
    // The popup needs the keyboard for the tests' first Tab to start in it; the Tab test asserts
    // GetFocus on it before any key.
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
  }
  ~ItemsWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }

  std::vector<AccessibleItem> AccessibleItems() const override {
    std::vector<AccessibleItem> items(5);
    // Rectangles are in client coordinates; the option box's left and right edges are read back
    // from RingRect in the Tab test.
    items[kButton] = AccessibleItem{L"确定", ROLE_SYSTEM_PUSHBUTTON, RECT{10, 10, 60, 30}};
    items[kButton].hot = hot;
    items[kText] = AccessibleItem{L"提示", ROLE_SYSTEM_STATICTEXT, RECT{70, 10, 120, 30}};
    // Not focusable, so Tab passes over it: the second Tab goes from the button straight to the
    // option box.
    items[kText].focusable = false;
    items[kOption] = AccessibleItem{L"总是", ROLE_SYSTEM_CHECKBUTTON, RECT{130, 10, 150, 30}};
    items[kHidden] = AccessibleItem{L"隐藏", ROLE_SYSTEM_PUSHBUTTON, RECT{160, 10, 200, 30}};
    // An invisible item is skipped by Tab, and DoDefaultAction on it presses nothing.
    items[kHidden].visible = false;
    items[kChild] = AccessibleItem{L"页面", ROLE_SYSTEM_WINDOW, RECT{0, 100, 300, 200}};
    // An item with its own window: Tab onto it moves the real focus into that child, and no ring
    // is drawn for it.
    items[kChild].window = child_;
    return items;
  }
  void Press(int index) override { presses.push_back(index); }
  void RepaintRing(int, int) override {}
  int KeyStart() const override { return keyStart; }
  int EnterItem() const override { return enterItem; }
  int EscapeItem() const override { return escapeItem; }

  // SendMessageW runs Proc before it returns, so the focus and presses can be checked right after
  // each key.
  void Key(WPARAM key) { SendMessageW(hwnd_, WM_KEYDOWN, key, 0); }
  // A key as the message loop meets it in the child window.
  bool ChildKey(WPARAM key) {
    const MSG msg{child_, WM_KEYDOWN, key, 0};
    // OnChildKey reports whether it took the key; the Tab test expects true for F6 and false for
    // Tab.
    return items.OnChildKey(msg);
  }

  HWND hwnd() const { return hwnd_; }
  HWND child() const { return child_; }

  int keyStart = -1, enterItem = -1, escapeItem = -1;
  bool hot = false;
  std::vector<int> presses;
  SkinnedItems items{hwnd_, *this};

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the CREATESTRUCT. Earlier messages find no
    // pointer in GWLP_USERDATA and go straight to DefWindowProcW.
    if (msg == WM_NCCREATE) {
      auto* self = static_cast<ItemsWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ItemsWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
      // The items see every message first; when OnMessage returns true, its result is the window's
      // answer.
      if (LRESULT result = 0; self->items.OnMessage(msg, wParam, lParam, result)) return result;
      // WM_NCDESTROY is the last message a window gets. Clearing the pointer here means nothing
      // after it reaches the object.
      if (msg == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  HWND hwnd_ = nullptr;
  HWND child_ = nullptr;
};

// Drains this thread's queue: default actions are posted, and out-of-context win events arrive
// through it, so both tests need this before checking.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Holds Shift down in this thread's key state (what GetKeyState reads).
class ShiftHeld {
 public:
  ShiftHeld() { Set(0x80); }
  ~ShiftHeld() { Set(0); }

 private:
  // Reads the whole key state, sets only VK_SHIFT and writes it back. The high bit 0x80 marks a
  // key as down for GetKeyState.
  static void Set(BYTE state) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = state;
    SetKeyboardState(keys);
  }
};

TEST(SkinnedItems, TabWalksTheShownFocusableItemsAndTheRingFollows) {
  ItemsWindow w;
  ASSERT_EQ(GetFocus(), w.hwnd());
  EXPECT_EQ(w.items.FocusedItem(), -1);
  EXPECT_FALSE(w.items.RingRect()) << "a ring before any key";
  // Trace: with nothing focused, Tab lands on index 0. The next Tab skips the text and lands on
  // index 2. The one after skips the hidden button and lands on the child window at index 4.
  w.Key(VK_TAB);
  EXPECT_EQ(w.items.FocusedItem(), ItemsWindow::kButton);
  w.Key(VK_TAB);  // past the text
  EXPECT_EQ(w.items.FocusedItem(), ItemsWindow::kOption);
  const std::optional<RECT> ring = w.items.RingRect();
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->left, 130);
  EXPECT_EQ(ring->right, 150);
  w.Key(VK_TAB);  // past the hidden button, into the child window
  EXPECT_EQ(GetFocus(), w.child());
  EXPECT_EQ(w.items.FocusedItem(), ItemsWindow::kChild);
  EXPECT_FALSE(w.items.RingRect()) << "a ring on the child window's item";
  // F6 in the child takes the keyboard back: to the first item, Shift+F6 the last.
  EXPECT_TRUE(w.ChildKey(VK_F6));
  EXPECT_EQ(GetFocus(), w.hwnd());
  EXPECT_EQ(w.items.FocusedItem(), ItemsWindow::kButton);
  // F6 in the popup hands the keyboard to the child window.
  w.Key(VK_F6);
  EXPECT_EQ(GetFocus(), w.child());
  {
    ShiftHeld shift;
    EXPECT_TRUE(w.ChildKey(VK_F6));
  }
  // Shift+F6 goes to the last item the window draws itself, the option box; the hidden button and
  // the child window item are not counted.
  EXPECT_EQ(w.items.FocusedItem(), ItemsWindow::kOption);
  EXPECT_FALSE(w.ChildKey(VK_TAB)) << "Tab in the child window is the child's";
  // The ring goes with the keyboard and comes back with it.
  SetFocus(nullptr);
  EXPECT_FALSE(w.items.RingRect());
  SetFocus(w.hwnd());
  EXPECT_TRUE(w.items.RingRect());
  EXPECT_TRUE(w.presses.empty()) << "moving the focus pressed something";
}

TEST(SkinnedItems, EnterSpaceAndEscapePressWhatTheWindowSays) {
  struct Case {
    const char* name;
    int keyStart, enterItem, escapeItem;
    int tabs;  // Tabs before the key (from nothing)
    WPARAM key;
    std::vector<int> presses;
  };
  const std::vector<Case> cases{
      {"before any key Enter and Space do nothing", -1, -1, -1, 0, VK_RETURN, {}},
      {"nor Space", -1, -1, -1, 0, VK_SPACE, {}},
      {"Enter presses a focused button", -1, -1, -1, 1, VK_RETURN, {ItemsWindow::kButton}},
      {"Space presses a focused button", -1, -1, -1, 1, VK_SPACE, {ItemsWindow::kButton}},
      {"Space presses a focused option", -1, ItemsWindow::kButton, -1, 2, VK_SPACE, {ItemsWindow::kOption}},
      {"Enter on an option is the default button's", -1, ItemsWindow::kButton, -1, 2, VK_RETURN,
       {ItemsWindow::kButton}},
      {"Enter on an option without a default does nothing", -1, -1, -1, 2, VK_RETURN, {}},
      {"the keys start where the window says", ItemsWindow::kOption, -1, -1, 0, VK_SPACE, {ItemsWindow::kOption}},
      {"Escape presses the window's escape item", -1, -1, ItemsWindow::kButton, 0, VK_ESCAPE,
       {ItemsWindow::kButton}},
      {"Escape is not the items' without one", -1, -1, -1, 0, VK_ESCAPE, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemsWindow w;
    w.keyStart = c.keyStart;
    w.enterItem = c.enterItem;
    w.escapeItem = c.escapeItem;
    // Each case starts from a fresh window with nothing focused: one Tab focuses the button and
    // two focus the option box.
    for (int i = 0; i < c.tabs; ++i) w.Key(VK_TAB);
    w.Key(c.key);
    EXPECT_EQ(w.presses, c.presses);
  }
}

// A screen reader's default action runs from the message loop, as a click
// does; on the child window's item it gives that window the keyboard.
TEST(SkinnedItems, DefaultActionsRunFromTheMessageLoop) {
  ItemsWindow w;
  // The press is posted, not made inside this call; presses stays empty until Pump dispatches it.
  w.items.DoDefaultAction(ItemsWindow::kButton);
  EXPECT_TRUE(w.presses.empty()) << "pressed inside the screen reader's call";
  Pump();
  EXPECT_EQ(w.presses, std::vector<int>{ItemsWindow::kButton});
  w.items.DoDefaultAction(ItemsWindow::kHidden);
  // The child window item presses nothing; its action gives the child the keyboard, as GetFocus
  // shows after Pump.
  w.items.DoDefaultAction(ItemsWindow::kChild);
  Pump();
  EXPECT_EQ(w.presses, std::vector<int>{ItemsWindow::kButton}) << "a hidden item acted";
  EXPECT_EQ(GetFocus(), w.child());
}

// The win event callback has no context argument, so the window to watch and the list to fill are
// passed through globals.
HWND g_eventWindow = nullptr;
std::vector<long>* g_stateChanges = nullptr;
void CALLBACK OnStateChange(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  // The child id for an item is its index plus one, because id 0 means the window's client object
  // itself. The button at index 0 therefore reports 1.
  if (g_stateChanges && hwnd == g_eventWindow && object == OBJID_CLIENT) g_stateChanges->push_back(child);
}

// The mouse lights an item: a screen reader hears of that item, once.
TEST(SkinnedItems, LightChangesAreHeardOncePerChange) {
  ItemsWindow w;
  std::vector<long> changes;
  g_stateChanges = &changes;
  g_eventWindow = w.hwnd();
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE, nullptr,
                                             OnStateChange, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  // Trace: nothing lit raises nothing; lighting the button raises 1; a repeat with no change
  // raises nothing; unlighting raises 1 again, giving {1, 1}.
  w.items.RaiseLightChanges();  // nothing lit yet
  w.hot = true;
  w.items.RaiseLightChanges();
  w.items.RaiseLightChanges();  // no change since
  w.hot = false;
  w.items.RaiseLightChanges();
  Pump();
  UnhookWinEvent(hook);
  g_stateChanges = nullptr;
  EXPECT_EQ(changes, (std::vector<long>{1, 1}));
}

}  // namespace
