// The settings and boss-key dialogs and the page windows read as a screen
// reader reads them: through AccessibleObjectFromWindow, child by child.
// Names, roles, states and screen locations must match what the windows
// show at the display's DPI (the program also runs on scaled displays), and
// a child's default action must do what a click does.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AccessibleReading.h"
#include "AppMessages.h"
#include "BossKey.h"
#include "BossKeyDialog.h"
#include "BossKeyLayout.h"
#include "Dpi.h"
#include "FocusRingPlace.h"
#include "GdiplusTest.h"
#include "JihuoWnd.h"
#include "Message.h"
#include "PayWnd.h"
#include "ScreenCapture.h"
#include "SettingsLayout.h"
#include "SkinColors.h"
#include "VipLayout.h"
#include "VipmsgWnd.h"
#include "ClientSession.h"
#include "WinApp.h"
#include "Wnd.h"

using Microsoft::WRL::ComPtr;

namespace {
// One child as the accessible object reports it. A child that is a window
// of its own comes as an object; `window` is then that window.
struct Child {
  std::wstring name;
  long role = 0;
  long state = 0;
  RECT screen{};
  HWND window = nullptr;
};

Child Read(IAccessible* acc, long id) {
  return Child{AccessibleName(acc, id), AccessibleRole(acc, id), AccessibleState(acc, id),
               AccessibleLocation(acc, id)};
}

ComPtr<IAccessible> ClientObject(HWND hwnd) {
  ComPtr<IAccessible> acc;
  EXPECT_EQ(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(acc.GetAddressOf())),
            S_OK);
  return acc;
}

// All children of `hwnd`'s client object, in their order.
std::vector<Child> Children(HWND hwnd) {
  std::vector<Child> children;
  ComPtr<IAccessible> acc = ClientObject(hwnd);
  if (!acc) return children;
  long count = 0;
  EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
  for (long id = 1; id <= count; ++id) {
    // The parent tells every child's place; a child window's own object
    // (the system's) tells which window it is.
    Child c = Read(acc.Get(), id);
    ComPtr<IDispatch> dispatch;
    ComPtr<IAccessible> own;
    if (acc->get_accChild(ChildVariant(id), dispatch.GetAddressOf()) == S_OK && dispatch &&
        SUCCEEDED(dispatch.As(&own))) {
      WindowFromAccessibleObject(own.Get(), &c.window);
    }
    children.push_back(c);
  }
  return children;
}

RECT OnScreen(HWND hwnd, RECT r) {
  MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// What a child should be: its name (empty for a window's own object, which
// the system names), role (0 for a window's own object), its rectangle in
// the window's client area and whether it is checked.
struct Expected {
  std::wstring name;
  long role;
  RECT client;
  bool checked = false;
  HWND window = nullptr;
};

void ExpectChildren(HWND hwnd, const std::vector<Expected>& expected) {
  const std::vector<Child> children = Children(hwnd);
  ASSERT_EQ(children.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const Child& c = children[i];
    const RECT at = OnScreen(hwnd, e.client);
    SCOPED_TRACE(testing::Message() << "child " << i + 1);
    EXPECT_EQ(c.screen.left, at.left);
    EXPECT_EQ(c.screen.top, at.top);
    EXPECT_EQ(c.screen.right, at.right);
    EXPECT_EQ(c.screen.bottom, at.bottom);
    EXPECT_EQ(c.window, e.window);
    if (e.window) continue;  // the rest is the control's own business
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.role, e.role);
    EXPECT_EQ((c.state & STATE_SYSTEM_CHECKED) != 0, e.checked);
    EXPECT_EQ((c.state & STATE_SYSTEM_FOCUSABLE) != 0, e.role != ROLE_SYSTEM_STATICTEXT);
  }
}

// A child's default action acts from the window's message loop, as a click
// does; the modal dialogs' loop runs it, for the others the caller lets it
// run (ActNow).
HRESULT DefaultAction(HWND hwnd, long id) {
  ComPtr<IAccessible> acc = ClientObject(hwnd);
  return acc ? acc->accDoDefaultAction(ChildVariant(id)) : E_FAIL;
}

// Runs what is queued for `hwnd` (and only for it: a request it posts to
// another window stays there to be looked at).
void ActNow(HWND hwnd) {
  MSG msg;
  while (IsWindow(hwnd) && PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Runs the settings dialog modally and plays `script` once it is up.
CMessage* s_dialog = nullptr;
std::function<void(CMessage&)>* s_script = nullptr;
void CALLBACK PlayScript(HWND, UINT, UINT_PTR id, DWORD) {
  if (!s_dialog->m_hWnd || !IsWindowVisible(s_dialog->m_hWnd)) return;
  KillTimer(nullptr, id);
  (*s_script)(*s_dialog);
}
INT_PTR RunSettings(CMessage& dialog, std::function<void(CMessage&)> script) {
  s_dialog = &dialog;
  s_script = &script;
  SetTimer(nullptr, 0, 30, &PlayScript);
  return dialog.DoModal();
}

// A stand-in game window for the page windows.
class Owner : public CWnd {
 public:
  Owner() {
    const int dpi = SystemDpi();
    CreateEx(0, RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr), L"game", WS_POPUP, 20, 20,
             ScaleToDpi(1300, dpi), ScaleToDpi(820, dpi), nullptr, nullptr);
  }
  ~Owner() override {
    if (m_hWnd) DestroyWindow();
  }
  bool Took(UINT message) {
    MSG msg;
    return PeekMessageW(&msg, m_hWnd, message, message, PM_REMOVE) != 0;
  }
};

// Delivers a key press to `hwnd` as the message loop does.
void Press(HWND hwnd, WPARAM key) {
  MSG msg{hwnd, WM_KEYDOWN, key, 0};
  if (!CWinApp::PreTranslate(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The events a screen reader hears: (event, window, child id).
struct Event {
  DWORD event;
  HWND hwnd;
  long child;
  bool operator==(const Event&) const = default;
};
std::vector<Event>* g_events = nullptr;
void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (object == OBJID_CLIENT && g_events) g_events->push_back({event, hwnd, child});
}
class EventRecorder {
 public:
  EventRecorder() {
    g_events = &events;
    hook_ = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE, nullptr, OnEvent, GetCurrentProcessId(), 0,
                            WINEVENT_OUTOFCONTEXT);
  }
  ~EventRecorder() {
    if (hook_) UnhookWinEvent(hook_);
    g_events = nullptr;
  }
  // Waits a little for `e` to arrive.
  bool Heard(const Event& e) {
    for (int i = 0; i < 50; ++i) {
      Pump();
      for (const Event& seen : events) {
        if (seen == e) return true;
      }
      Sleep(10);
    }
    return false;
  }
  std::vector<Event> events;

 private:
  HWINEVENTHOOK hook_ = nullptr;
};

// Paints `hwnd` and gives the system the moment it takes to put the
// painting on the screen.
void LetPaint(HWND hwnd) {
  UpdateWindow(hwnd);
  for (int i = 0; i < 10; ++i) {
    Pump();
    Sleep(20);
  }
}

// The focus ring's colour as the screen holds it.
int GoldIn(const ScreenPixels& shot, const RECT& area) {
  return CountColourIn(shot, area, SkinColor::kFocusGold & 0xFFFFFF);
}

class AccessibleDialogs : public GdiplusOleTest {};
}  // namespace

TEST_F(AccessibleDialogs, SettingsShowsItsTextsOptionsAndButtonsWhereTheyAre) {
  const int dpi = SystemDpi();
  const SettingsLayout l = LayOutSettings(dpi);
  struct Case {
    int closeType, autoStart;
    bool exit, tray, box;
  };
  const Case cases[] = {{2, 0, true, false, false}, {1, 1, false, true, true}, {0, 0, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "close type " << c.closeType << ", auto start " << c.autoStart);
    int closeType = c.closeType, autoStart = c.autoStart;
    CMessage dialog;
    dialog.SelectSettingsLayout(&closeType, &autoStart);
    RunSettings(dialog, [&](CMessage& d) {
      ExpectChildren(d.m_hWnd, {
                                   {L"提示", ROLE_SYSTEM_STATICTEXT, RECT{l.title.x, l.title.y, l.close.left, l.caption.bottom}},
                                   {L"关闭", ROLE_SYSTEM_PUSHBUTTON, l.close},
                                   {L"点击关闭按钮：", ROLE_SYSTEM_STATICTEXT, l.closeHeading},
                                   {L"直接退出", ROLE_SYSTEM_RADIOBUTTON, l.exit, c.exit},
                                   {L"最小化到托盘", ROLE_SYSTEM_RADIOBUTTON, l.tray, c.tray},
                                   {L"启动设置：", ROLE_SYSTEM_STATICTEXT, l.startHeading},
                                   {L"开机自动启动客户端", ROLE_SYSTEM_CHECKBUTTON, l.autoStart, c.box},
                                   {L"确定", ROLE_SYSTEM_PUSHBUTTON, l.ok},
                                   {L"取消", ROLE_SYSTEM_PUSHBUTTON, l.cancel},
                               });
      d.EndDialog(IDCANCEL);
    });
  }
}

TEST_F(AccessibleDialogs, SettingsDefaultActionsDoWhatClicksDo) {
  struct Case {
    const char* what;
    std::vector<long> children;  // default actions, in order
    INT_PTR result;
    int closeType, autoStart;  // afterwards, from 1 and 1
  };
  const Case cases[] = {
      // A radio's click swaps the choice, even on the one already chosen.
      {"tray radio, box, OK", {5, 7, 8}, IDOK, 2, 0},
      {"exit radio twice, OK", {4, 4, 8}, IDOK, 1, 1},
      // Close and Cancel act without a hover first, unlike the mouse.
      {"box, close", {7, 2}, IDCANCEL, 1, 1},
      {"exit radio, cancel", {4, 9}, IDCANCEL, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int closeType = 1, autoStart = 1;
    CMessage dialog;
    dialog.SelectSettingsLayout(&closeType, &autoStart);
    const INT_PTR result = RunSettings(dialog, [&](CMessage& d) {
      for (long id : c.children) EXPECT_EQ(DefaultAction(d.m_hWnd, id), S_OK) << id;
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(closeType, c.closeType);
    EXPECT_EQ(autoStart, c.autoStart);
  }
}

TEST_F(AccessibleDialogs, BossKeyShowsItsButtonsPromptAndTheFieldItself) {
  const HWND owner =
      CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  DWORD value = VK_F10;
  std::wstring name = L"F10";
  const BossKeyLayout l = LayOutBossKey(SystemDpi());
  {
    CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
    ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
    ExpectChildren(dialog.m_hWnd, {
                                      {L"关闭", ROLE_SYSTEM_PUSHBUTTON, l.close},
                                      {L"请输入老板键:", ROLE_SYSTEM_STATICTEXT, l.prompt},
                                      {L"", 0, l.field, false, dialog.KeyField()},
                                      {L"确定", ROLE_SYSTEM_PUSHBUTTON, l.ok},
                                  });
    // Close acts without the hover the mouse needs.
    const HWND hwnd = dialog.m_hWnd;
    EXPECT_EQ(DefaultAction(hwnd, 1), S_OK);
    ActNow(hwnd);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
  }
  {
    CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
    ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
    SendMessageW(dialog.KeyField(), HKM_SETHOTKEY, MAKEWORD('X', HOTKEYF_ALT), 0);
    const HWND hwnd = dialog.m_hWnd;
    EXPECT_EQ(DefaultAction(hwnd, 4), S_OK);  // OK
    ActNow(hwnd);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(value, MAKELONG('X', HOTKEYF_ALT));
  }
  UnregisterHotKey(owner, kBossHotKeyId);
  DestroyWindow(owner);
}

TEST_F(AccessibleDialogs, PageWindowsShowTheirPageAndTheVipCaption) {
  Owner owner;
  ClientSession session;
  ASSERT_NE(owner.GetSafeHwnd(), nullptr);
  for (int which = 0; which < 2; ++which) {
    std::unique_ptr<CPageWnd> page;
    if (which == 0) page = std::make_unique<CJihuoWnd>(&owner, session, L"tag");
    if (which == 1) page = std::make_unique<CPayWnd>(&owner, session, L"tag");
    ASSERT_NE(page->GetSafeHwnd(), nullptr);
    RECT client{};
    GetClientRect(page->GetSafeHwnd(), &client);
    SCOPED_TRACE(which == 0 ? "activation" : "pay");
    ExpectChildren(page->GetSafeHwnd(), {{L"", 0, client, false, page->Browser().Window()}});
  }

  CVipmsgWnd vip(L"about:blank", &owner, session, 0);
  const VipLayout l = LayOutVip(SystemDpi());
  const RECT title{l.title.x, l.caption.top, l.close.left, l.caption.bottom};
  ExpectChildren(vip.GetSafeHwnd(), {
                                        {L"连接客服中...", ROLE_SYSTEM_STATICTEXT, title},
                                        {L"关闭", ROLE_SYSTEM_PUSHBUTTON, l.close},
                                        {L"", 0, l.browser, false, vip.Browser().Window()},
                                    });
  // The title follows the page's reports.
  vip.OnDialogBoxTopInfo(L"\u5C0F\u7F8E|\u5728\u7EBF|sig");
  const std::vector<Child> children = Children(vip.GetSafeHwnd());
  ASSERT_FALSE(children.empty());
  EXPECT_EQ(children[0].name, L"我正在和[小美]聊天");
  // The close button's default action asks the game window to close the chat.
  owner.Took(WM_CLOSEVIPMSG);
  EXPECT_EQ(DefaultAction(vip.GetSafeHwnd(), 2), S_OK);
  ActNow(vip.GetSafeHwnd());
  EXPECT_TRUE(owner.Took(WM_CLOSEVIPMSG));
}

// The mouse player's face has no ring; Tab puts one on the item it reaches,
// and only there, and a screen reader hears the focus move and the box change.
TEST_F(AccessibleDialogs, SettingsKeysShowTheRingAndRaiseTheEvents) {
  const int dpi = SystemDpi();
  const SettingsLayout l = LayOutSettings(dpi);
  int closeType = 1, autoStart = 1;
  CMessage dialog;
  dialog.SelectSettingsLayout(&closeType, &autoStart);
  RunSettings(dialog, [&](CMessage& d) {
    const HWND hwnd = d.m_hWnd;
    RECT window{};
    GetWindowRect(hwnd, &window);
    LetPaint(hwnd);
    const ScreenPixels before = CaptureScreen(window);
    EXPECT_EQ(GoldIn(before, window), 0);

    EventRecorder recorder;
    Press(hwnd, VK_TAB);  // from the chosen radio (minimise to tray) to the box
    Press(hwnd, VK_SPACE);
    LetPaint(hwnd);
    const ScreenPixels after = CaptureScreen(window);
    RECT ring = OnScreen(hwnd, FocusRingAround(l.autoStart, dpi, l.size));
    EXPECT_GT(GoldIn(after, ring), 0);
    // Nowhere else; a pen of an odd width (3 pixels at 144 DPI) may spill
    // one pixel past its rectangle.
    InflateRect(&ring, 1, 1);
    EXPECT_EQ(GoldIn(after, window), GoldIn(after, ring));
    SaveScreenshot(L"settings-focus-" + std::to_wstring(dpi) + L"dpi");

    EXPECT_TRUE(recorder.Heard({EVENT_OBJECT_FOCUS, hwnd, 7}));
    EXPECT_TRUE(recorder.Heard({EVENT_OBJECT_STATECHANGE, hwnd, 7}));
    const std::vector<Child> children = Children(hwnd);
    ASSERT_EQ(children.size(), 9u);
    EXPECT_FALSE(children[6].state & STATE_SYSTEM_CHECKED);  // Space cleared it
    ASSERT_EQ(GetFocus(), hwnd);  // the dialog keeps the keys itself
    EXPECT_TRUE(children[6].state & STATE_SYSTEM_FOCUSED);

    // The pointer over OK lights it, and that is heard too.
    const POINT ok{(l.ok.left + l.ok.right) / 2, (l.ok.top + l.ok.bottom) / 2};
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(ok.x, ok.y));
    EXPECT_TRUE(recorder.Heard({EVENT_OBJECT_STATECHANGE, hwnd, 8}));
    EXPECT_TRUE(Children(hwnd)[7].state & STATE_SYSTEM_HOTTRACKED);
    d.EndDialog(IDCANCEL);
  });
}

// F6 takes the keyboard from the chat page to the caption's close button,
// where Enter closes; Tab goes into the page and stays there (the page's
// links and fields are its own), F6 comes out again. Without the keyboard's
// focus on it the close button ignores Enter.
TEST_F(AccessibleDialogs, VipCloseButtonIsReachedWithF6AndPressedWithEnter) {
  Owner owner;
  ClientSession session;
  ShowWindow(owner.GetSafeHwnd(), SW_SHOW);
  CVipmsgWnd vip(L"about:blank", &owner, session, 0);
  const HWND hwnd = vip.GetSafeHwnd();
  const HWND page = vip.Browser().Window();
  ASSERT_NE(page, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  owner.Took(WM_CLOSEVIPMSG);

  SetFocus(hwnd);  // as a click on the caption leaves it
  Press(hwnd, VK_RETURN);
  EXPECT_FALSE(owner.Took(WM_CLOSEVIPMSG));

  EventRecorder recorder;
  const VipLayout l = LayOutVip(SystemDpi());
  const POINT close{(l.close.left + l.close.right) / 2, (l.close.top + l.close.bottom) / 2};
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(close.x, close.y));
  EXPECT_TRUE(recorder.Heard({EVENT_OBJECT_STATECHANGE, hwnd, 2}));
  SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  Press(page, VK_F6);
  EXPECT_EQ(GetFocus(), hwnd);
  EXPECT_TRUE(recorder.Heard({EVENT_OBJECT_FOCUS, hwnd, 2}));
  EXPECT_TRUE(Children(hwnd)[1].state & STATE_SYSTEM_FOCUSED);
  Press(hwnd, VK_TAB);
  const HWND inPage = GetFocus();
  EXPECT_TRUE(inPage == page || IsChild(page, inPage));
  Press(inPage, VK_TAB);
  EXPECT_EQ(GetFocus(), inPage);
  Press(inPage, VK_F6);
  EXPECT_EQ(GetFocus(), hwnd);
  Press(hwnd, VK_RETURN);
  EXPECT_TRUE(owner.Took(WM_CLOSEVIPMSG));

  // A new title is announced.
  vip.OnDialogBoxTopInfo(L"\u5C0F\u7F8E|\u5728\u7EBF|sig");
  EXPECT_TRUE(recorder.Heard({EVENT_OBJECT_NAMECHANGE, hwnd, 1}));
}

// The boss-key dialog's face has no ring until F6 leaves the field for a
// button; then the ring stands around that button only.
TEST_F(AccessibleDialogs, BossKeyRingShowsOnlyOnTheButtonF6Reached) {
  const HWND owner =
      CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  DWORD value = VK_F10;
  std::wstring name = L"F10";
  const int dpi = SystemDpi();
  const BossKeyLayout l = LayOutBossKey(dpi);
  {
    CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
    ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
    const HWND hwnd = dialog.m_hWnd;
    ShowWindow(hwnd, SW_SHOW);
    SetFocus(dialog.KeyField());
    RECT window{};
    GetWindowRect(hwnd, &window);
    LetPaint(hwnd);
    EXPECT_EQ(GoldIn(CaptureScreen(window), window), 0);

    Press(dialog.KeyField(), VK_F6);  // to OK
    EXPECT_EQ(GetFocus(), hwnd);
    LetPaint(hwnd);
    const ScreenPixels after = CaptureScreen(window);
    RECT ring = OnScreen(hwnd, FocusRingAround(l.ok, dpi, l.size));
    EXPECT_GT(GoldIn(after, ring), 0);
    InflateRect(&ring, 1, 1);  // an odd pen width may spill a pixel
    EXPECT_EQ(GoldIn(after, window), GoldIn(after, ring));
    SaveScreenshot(L"bosskey-focus-" + std::to_wstring(dpi) + L"dpi");
    dialog.DestroyWindow();
  }
  DestroyWindow(owner);
}
