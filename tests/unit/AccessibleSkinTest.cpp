/*
 * Tests keyboard focus stepping and the accessibility object served for a skinned window. The
 * first test feeds NextFocus a plain item list. The others build a TestWindow, which supplies
 * drawn items as an AccessibleSource, answers WM_GETOBJECT through AnswerGetObject and moves focus
 * on Tab. Each fixture test starts an apartment-threaded COM, reads the window's client
 * IAccessible and checks several things: children, states, default actions, hit tests, focus
 * events, behaviour once the window is gone, and reading from another process. Child ids are item
 * index plus one, and a hidden item keeps its id while being refused. For example, id 3 is refused
 * and id 4 is the check box.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <sstream>
#include <string>
#include <vector>

#include "AccessibleReading.h"
#include "AccessibleSkin.h"
#include "KeyboardFocus.h"

using Microsoft::WRL::ComPtr;

namespace {

// Only name, role, rect, visible and focusable are set here. Hot, pressed, checked and window keep
// whatever AccessibleItem starts them at unless a caller sets them afterwards.
AccessibleItem Item(const wchar_t* name, long role, RECT rect, bool visible = true, bool focusable = true) {
  AccessibleItem item;
  item.name = name;
  item.role = role;
  item.rect = rect;
  item.visible = visible;
  item.focusable = focusable;
  return item;
}

// Worked example: from index 0 forwards, index 1 is hidden and index 2 is not focusable, so the
// result is 3. A start of -1, or one past the end such as 9, behaves as if nothing had focus.
TEST(KeyboardFocus, NextFocusWalksFocusableShownItemsAndWraps) {
  // 0 button, 1 hidden, 2 static text (not focusable), 3 link, 4 button
  const std::vector<AccessibleItem> items{
      Item(L"a", ROLE_SYSTEM_PUSHBUTTON, {}), Item(L"b", ROLE_SYSTEM_PUSHBUTTON, {}, false),
      Item(L"c", ROLE_SYSTEM_STATICTEXT, {}, true, false), Item(L"d", ROLE_SYSTEM_LINK, {}),
      Item(L"e", ROLE_SYSTEM_PUSHBUTTON, {})};
  struct Case {
    const char* name;
    int current;
    bool backwards;
    int expected;
  };
  const Case cases[] = {
      {"from nothing forwards takes the first", -1, false, 0},
      {"from nothing backwards takes the last", -1, true, 4},
      {"skips hidden and unfocusable", 0, false, 3},
      {"backwards skips them too", 3, true, 0},
      {"forwards wraps to the first", 4, false, 0},
      {"backwards wraps to the last", 0, true, 4},
      {"an index no longer there starts afresh", 9, false, 0},
      {"from an unfocusable item goes on", 2, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NextFocus(items, c.current, c.backwards), c.expected);
  }
  // A list with nothing both shown and focusable yields -1 whatever the start or direction, and so
  // does an empty list.
  const std::vector<AccessibleItem> none{Item(L"x", ROLE_SYSTEM_STATICTEXT, {}, true, false),
                                         Item(L"y", ROLE_SYSTEM_PUSHBUTTON, {}, false)};
  EXPECT_EQ(NextFocus(none, -1, false), -1);
  EXPECT_EQ(NextFocus(none, 0, true), -1);
  EXPECT_EQ(NextFocus({}, -1, false), -1);
  const std::vector<AccessibleItem> one{Item(L"only", ROLE_SYSTEM_PUSHBUTTON, {})};
  EXPECT_EQ(NextFocus(one, 0, false), 0);  // a single item keeps the focus
}

// A small skinned window: a button, a link, a hidden button, a checked box
// and a child window, with Tab moving the focus as the client's windows do.
class TestWindow final : public AccessibleSource {
 public:
  // RegisterClassW fails for every TestWindow after the first because the class already exists.
  // Its result is ignored, so later windows reuse the first registration, which has the same Proc.
  static constexpr const wchar_t* kClass = L"QeAccessibleTestWindow";

  TestWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    // Passing this as the create parameter lets Proc store the pointer at WM_NCCREATE, before the
    // messages it handles arrive.
    hwnd_ = CreateWindowExW(0, kClass, L"测试窗口", WS_POPUP | WS_VISIBLE, 100, 200, 400, 200, nullptr, nullptr,
                            wc.hInstance, this);
    // The child's rectangle, 10,100 sized 200x80, equals item 4's rect {10,100,210,180}, so the
    // drawn "页面区" item and the real child window cover the same area.
    child_ = CreateWindowExW(0, L"STATIC", L"页面", WS_CHILD | WS_VISIBLE, 10, 100, 200, 80, hwnd_, nullptr,
                             wc.hInstance, nullptr);
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
  }
  ~TestWindow() {
    // Destroying sends WM_NCDESTROY, which makes Proc clear its stored pointer before this object
    // goes away.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }

  // The list is rebuilt on every call, so states set with SetStates show up in the next
  // accessibility query with nothing else notified. Index 2 is hidden, and index 4 carries the
  // child window.
  std::vector<AccessibleItem> AccessibleItems() const override {
    std::vector<AccessibleItem> items{Item(L"确定", ROLE_SYSTEM_PUSHBUTTON, {10, 10, 60, 30}),
                                      Item(L"论坛", ROLE_SYSTEM_LINK, {70, 10, 120, 30}),
                                      Item(L"隐藏", ROLE_SYSTEM_PUSHBUTTON, {130, 10, 180, 30}, false),
                                      Item(L"开机启动", ROLE_SYSTEM_CHECKBUTTON, {190, 10, 290, 30}),
                                      Item(L"页面区", ROLE_SYSTEM_CLIENT, {10, 100, 210, 180})};
    items[0].hot = hot_;
    items[0].pressed = pressed_;
    items[3].checked = checked_;
    items[4].window = child_;
    return items;
  }
  // Stays -1 until the first Tab.
  int FocusedItem() const override { return focused_; }
  // Receives zero-based indices. Pressing ids 2 then 1 records {1, 0}.
  void DoDefaultAction(int index) override { actions.push_back(index); }

  HWND hwnd() const { return hwnd_; }
  HWND child() const { return child_; }
  void SetStates(bool hot, bool pressed, bool checked) {
    hot_ = hot;
    pressed_ = pressed;
    checked_ = checked;
  }

  std::vector<int> actions;
  // Holds one entry per Tab: 1 if FocusCuesShown was already true right after ShowFocusCues, else
  // 0.
  std::vector<int> cuesWhenFocusMoved;

 private:
  // Messages that come before WM_NCCREATE find no stored pointer, so they go straight to
  // DefWindowProcW.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
      if (msg == WM_GETOBJECT) {
        // A zero answer falls through to DefWindowProcW, so requests AnswerGetObject does not take
        // still reach the default handling.
        if (const LRESULT r = AnswerGetObject(hwnd, wParam, lParam, *self)) return r;
      }
      if (msg == WM_KEYDOWN && wParam == VK_TAB) {
        // GetKeyState has its high bit set, making it negative, while Shift is held, which turns
        // Tab into a backward step.
        self->focused_ = NextFocus(self->AccessibleItems(), self->focused_, GetKeyState(VK_SHIFT) < 0);
        // Cues are shown before the focus event is raised, so anything reacting to the event finds
        // them visible.
        ShowFocusCues(hwnd);
        self->cuesWhenFocusMoved.push_back(FocusCuesShown(hwnd) ? 1 : 0);
        RaiseFocusEvent(hwnd, self->focused_);
        return 0;
      }
      // The UI state kept as the system keeps it where it tracks it (Wine does not).
      if (msg == WM_QUERYUISTATE) return self->hideFocus_ ? UISF_HIDEFOCUS : 0;
      // UIS_SET hides the cues and any other action shows them. Returning 0 keeps the state in
      // hideFocus_ alone. Because hideFocus_ starts true, FocusCuesShown is false before the first
      // Tab.
      if (msg == WM_CHANGEUISTATE && HIWORD(wParam) == UISF_HIDEFOCUS) {
        self->hideFocus_ = LOWORD(wParam) == UIS_SET;
        return 0;
      }
      // Clearing the pointer means no message after destruction can reach a freed TestWindow.
      if (msg == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

  HWND hwnd_ = nullptr;
  HWND child_ = nullptr;
  int focused_ = -1;
  bool hot_ = false, pressed_ = false, checked_ = false;
  bool hideFocus_ = true;
};

// Drains this thread's queue so posted Tab keys are handled. Out-of-context WinEvent callbacks are
// delivered while this thread retrieves messages, so pumping also delivers those.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats a rectangle as left,top-right,bottom for failure messages.
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class AccessibleSkinTest : public ::testing::Test {
 protected:
  // Asserting here stops the test if COM cannot start. The apartment model keeps the object's
  // calls on this thread.
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }

  // This sends WM_GETOBJECT to the window. A failure is recorded but still returns an empty
  // pointer, so each caller asserts on the result.
  ComPtr<IAccessible> Read(HWND hwnd) {
    ComPtr<IAccessible> acc;
    const HRESULT hr = AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_PPV_ARGS(&acc));
    EXPECT_EQ(hr, S_OK);
    return acc;
  }
};

TEST_F(AccessibleSkinTest, ChildrenHaveNamesRolesAndScreenLocations) {
  TestWindow window;
  ComPtr<IAccessible> acc = Read(window.hwnd());
  ASSERT_TRUE(acc);

  long count = 0;
  ASSERT_EQ(acc->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 4);  // the hidden button is no child

  // Item rects are in client coordinates and the object reports screen ones. If the client origin
  // were (100,200), the button {10,10,60,30} would be expected at 110,210-160,230.
  POINT origin{0, 0};
  ClientToScreen(window.hwnd(), &origin);
  const auto items = window.AccessibleItems();
  for (long id : {1L, 2L, 4L, 5L}) {
    SCOPED_TRACE(id);
    const AccessibleItem& item = items[id - 1];
    EXPECT_EQ(AccessibleName(acc.Get(), id), item.name);
    EXPECT_EQ(AccessibleRole(acc.Get(), id), item.role);
    const RECT expected{origin.x + item.rect.left, origin.y + item.rect.top, origin.x + item.rect.right,
                        origin.y + item.rect.bottom};
    const RECT got = AccessibleLocation(acc.Get(), id);
    EXPECT_TRUE(got == expected) << Text(got) << " expected " << Text(expected);
  }
  // A hidden item and ids past the end are refused.
  BSTR name = nullptr;
  // Both ids are refused and the out parameter is left untouched, still null.
  EXPECT_EQ(acc->get_accName(ChildVariant(3), &name), E_INVALIDARG);
  EXPECT_EQ(acc->get_accName(ChildVariant(6), &name), E_INVALIDARG);
  EXPECT_EQ(name, nullptr);

  // The window itself is the system's client object.
  EXPECT_EQ(AccessibleRole(acc.Get(), CHILDID_SELF), ROLE_SYSTEM_CLIENT);
  ComPtr<IDispatch> parent;
  EXPECT_EQ(acc->get_accParent(&parent), S_OK);
  EXPECT_TRUE(parent);

  // Enumerated children: ids for the drawn items, the child window's own object.
  std::vector<VARIANT> children(8);
  long got = 0;
  // AccessibleChildren returns S_FALSE when it hands back fewer children than were asked for. Here
  // that is 4 of 8.
  ASSERT_EQ(AccessibleChildren(acc.Get(), 0, 8, children.data(), &got), S_FALSE);  // fewer than asked for
  ASSERT_EQ(got, 4);
  EXPECT_EQ(children[0].vt, VT_I4);
  EXPECT_EQ(children[0].lVal, 1);
  EXPECT_EQ(children[1].lVal, 2);
  EXPECT_EQ(children[2].lVal, 4);
  // The item carrying a window is returned as that window's own object rather than as a plain id.
  ASSERT_EQ(children[3].vt, VT_DISPATCH);
  ComPtr<IAccessible> page;
  ASSERT_EQ(children[3].pdispVal->QueryInterface(IID_PPV_ARGS(&page)), S_OK);
  HWND pageWindow = nullptr;
  EXPECT_EQ(WindowFromAccessibleObject(page.Get(), &pageWindow), S_OK);
  EXPECT_EQ(pageWindow, window.child());
  // The unfilled entries were value-initialised to VT_EMPTY, so clearing all eight releases only
  // the dispatch pointer.
  for (VARIANT& v : children) VariantClear(&v);
}

TEST_F(AccessibleSkinTest, StatesFollowTheWindow) {
  TestWindow window;
  ComPtr<IAccessible> acc = Read(window.hwnd());
  ASSERT_TRUE(acc);
  struct Case {
    const char* name;
    bool hot, pressed, checked;
    long button, box;
  };
  // Hot and pressed are set only on items[0], so they never reach the box. Checked is set only on
  // items[3], so it never reaches the button.
  const Case cases[] = {
      {"at rest", false, false, false, STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_FOCUSABLE},
      {"hot", true, false, false, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_HOTTRACKED, STATE_SYSTEM_FOCUSABLE},
      {"pressed and checked", true, true, true,
       STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_PRESSED,
       STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.SetStates(c.hot, c.pressed, c.checked);
    EXPECT_EQ(AccessibleState(acc.Get(), 1), c.button);
    EXPECT_EQ(AccessibleState(acc.Get(), 4), c.box);
  }
  // The link adds LINKED to FOCUSABLE whatever the window's states are.
  EXPECT_EQ(AccessibleState(acc.Get(), 2), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED);
}

TEST_F(AccessibleSkinTest, DefaultActionReachesTheWindow) {
  TestWindow window;
  ComPtr<IAccessible> acc = Read(window.hwnd());
  ASSERT_TRUE(acc);
  // Pressing ids 2 then 1 must arrive as indices 1 then 0, and the hidden id 3 adds nothing.
  EXPECT_EQ(acc->accDoDefaultAction(ChildVariant(2)), S_OK);
  EXPECT_EQ(acc->accDoDefaultAction(ChildVariant(1)), S_OK);
  EXPECT_EQ(acc->accDoDefaultAction(ChildVariant(3)), E_INVALIDARG);  // hidden: nothing happens
  EXPECT_EQ(window.actions, (std::vector<int>{1, 0}));
  BSTR action = nullptr;
  ASSERT_EQ(acc->get_accDefaultAction(ChildVariant(1), &action), S_OK);
  EXPECT_EQ(std::wstring(action), L"按下");
  SysFreeString(action);
}

TEST_F(AccessibleSkinTest, HitTestFindsTheItemUnderAScreenPoint) {
  TestWindow window;
  ComPtr<IAccessible> acc = Read(window.hwnd());
  ASSERT_TRUE(acc);
  POINT origin{0, 0};
  ClientToScreen(window.hwnd(), &origin);
  struct Case {
    const char* name;
    POINT client;
    long expected;
  };
  // The link spans 70..120 by 10..30, so (119,29) lies just inside its corner. The hidden button's
  // area and the gap at x 65 both answer the window itself.
  const Case cases[] = {
      {"on the button", {15, 15}, 1},
      {"on the link", {119, 29}, 2},
      {"on the hidden button", {140, 15}, CHILDID_SELF},
      {"between the items", {65, 15}, CHILDID_SELF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT hit;
    ASSERT_EQ(acc->accHitTest(origin.x + c.client.x, origin.y + c.client.y, &hit), S_OK);
    ASSERT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, c.expected);
  }
  VARIANT hit;
  // A point outside the window gives S_FALSE instead of an id.
  EXPECT_EQ(acc->accHitTest(origin.x - 5, origin.y - 5, &hit), S_FALSE);  // outside the window
}

// A screen reader may keep the object after the window is gone.
TEST_F(AccessibleSkinTest, ObjectOutlivingItsWindowAnswersNotConnected) {
  // The object is kept past the scope that owns the window, as a reader holding on to it would be.
  ComPtr<IAccessible> acc;
  {
    TestWindow window;
    acc = Read(window.hwnd());
    ASSERT_TRUE(acc);
  }
  long count = -1;
  EXPECT_EQ(acc->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
  BSTR name = nullptr;
  EXPECT_EQ(acc->get_accName(ChildVariant(1), &name), CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(acc->accDoDefaultAction(ChildVariant(1)), CO_E_OBJNOTCONNECTED);
}

// The WinEvent callback takes no user pointer, so the test hands it its list through this global
// and resets it to null afterwards.
std::vector<std::pair<HWND, long>>* g_focusEvents = nullptr;

void CALLBACK OnFocusEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (event == EVENT_OBJECT_FOCUS && object == OBJID_CLIENT && g_focusEvents) {
    g_focusEvents->emplace_back(hwnd, child);
  }
}

TEST_F(AccessibleSkinTest, TabMovesTheFocusRaisesTheEventAndShowsTheCues) {
  TestWindow window;
  std::vector<std::pair<HWND, long>> events;
  g_focusEvents = &events;
  // With WINEVENT_OUTOFCONTEXT, the callback runs on this thread while it pumps messages, which is
  // why the test pumps after posting keys.
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocusEvent,
                                             GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  EXPECT_FALSE(FocusCuesShown(window.hwnd()));

  Pump();
  // Events raised while the window was created are dropped, so only the three Tab moves are
  // counted.
  events.clear();
  for (int i = 0; i < 3; ++i) {
    PostMessageW(window.hwnd(), WM_KEYDOWN, VK_TAB, 0);
    Pump();
  }
  // Waits at most 20 rounds of 10 ms for the three events to arrive.
  for (int i = 0; i < 20 && events.size() < 3; ++i) {
    Sleep(10);
    Pump();
  }
  UnhookWinEvent(hook);
  g_focusEvents = nullptr;

  // button, link, box: the hidden button is passed over.
  const std::vector<std::pair<HWND, long>> expected{{window.hwnd(), 1}, {window.hwnd(), 2}, {window.hwnd(), 4}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(window.cuesWhenFocusMoved, (std::vector<int>{1, 1, 1}));

  ComPtr<IAccessible> acc = Read(window.hwnd());
  ASSERT_TRUE(acc);
  // After three Tabs, focused_ is index 3, which is id 4, and the button has lost the focus.
  EXPECT_EQ(AccessibleState(acc.Get(), 4), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
  EXPECT_EQ(AccessibleState(acc.Get(), 1), STATE_SYSTEM_FOCUSABLE);
  VARIANT focus;
  ASSERT_EQ(acc->get_accFocus(&focus), S_OK);
  ASSERT_EQ(focus.vt, VT_I4);
  EXPECT_EQ(focus.lVal, 4);

  // Focus in the child window is focus on that child.
  SetFocus(window.child());
  // Once the child window has keyboard focus, id 4 drops FOCUSED although focused_ is unchanged,
  // and id 5 reports it.
  EXPECT_EQ(AccessibleState(acc.Get(), 4), STATE_SYSTEM_FOCUSABLE);
  EXPECT_TRUE(AccessibleState(acc.Get(), 5) & STATE_SYSTEM_FOCUSED);
}

TEST_F(AccessibleSkinTest, AnotherProcessReadsTheChildrenAndPressesOne) {
  TestWindow window;
  // The button is hot and the box is checked, so those flags show in the expected states.
  window.SetStates(true, false, true);
  POINT origin{0, 0};
  ClientToScreen(window.hwnd(), &origin);
  std::ostringstream expected;
  expected << "count\t4\n";
  const auto items = window.AccessibleItems();
  // Indexed by id minus one. The entry for the hidden id 3 is never printed.
  const long states[] = {STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_HOTTRACKED, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED,
                         0, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED, STATE_SYSTEM_FOCUSABLE};
  for (long id : {1L, 2L, 4L, 5L}) {
    const AccessibleItem& item = items[id - 1];
    // Each line is id, UTF-8 name, role, state and location, with the location given as screen
    // left,top,width,height.
    expected << id << "\t" << Utf8Of(item.name) << "\t" << item.role << "\t" << states[id - 1] << "\t"
             << origin.x + item.rect.left << "," << origin.y + item.rect.top << ","
             << item.rect.right - item.rect.left << "," << item.rect.bottom - item.rect.top << "\n";
  }
  expected << "action\t00000000\n";
  // Id 2, the link, is pressed from the other process and reaches DoDefaultAction as index 1.
  EXPECT_EQ(ReadAccessibleFromAnotherProcess(window.hwnd(), 2), expected.str());
  EXPECT_EQ(window.actions, (std::vector<int>{1}));
}

}  // namespace
