// The main window read as a screen reader reads it (through the system's
// accessibility interface) and driven by key messages alone. The same tests
// run on the ordinary display and on a scaled one (tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AccessibleReading.h"
#include "AppMessages.h"
#include "Deployment.h"
#include "MainLayout.h"
#include "MainWindowFixture.h"
#include "MainWnd.h"
#include "MessageBoxAnswerer.h"
#include "RecordingBrowser.h"
#include "ScreenCapture.h"
#include "ShiftHeld.h"
#include "SkinColors.h"
#include "TestBrowser.h"
#include "WebDlg.h"
#include "WinApp.h"

using Microsoft::WRL::ComPtr;

namespace {

// Runs what is queued as the client's loop does, key pre-translation included.
void PumpAsTheClient() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CWinApp::PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void PumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    PumpAsTheClient();
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

// A key press as the keyboard delivers it to the window that has the focus.
void Key(WPARAM key) {
  HWND target = GetFocus();
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  PumpAsTheClient();
}

struct Read {
  std::wstring name;
  long role = -1;
  long state = -1;
  RECT location{-1, -1, -1, -1};
};

Read ReadChild(IAccessible* acc, long id) {
  return Read{AccessibleName(acc, id), AccessibleRole(acc, id), AccessibleState(acc, id),
              AccessibleLocation(acc, id)};
}

testing::AssertionResult SameRect(const RECT& actual, const RECT& expected) {
  if (EqualRect(&actual, &expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "{" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                     << actual.bottom << "}, expected {" << expected.left << ", " << expected.top
                                     << ", " << expected.right << ", " << expected.bottom << "}";
}

RECT Offset(RECT r, POINT by) {
  OffsetRect(&r, by.x, by.y);
  return r;
}

std::vector<std::pair<HWND, long>>* g_focusEvents = nullptr;

void CALLBACK OnFocusEvent(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (g_focusEvents && object == OBJID_CLIENT) g_focusEvents->emplace_back(hwnd, child);
}

// Records the events of one kind (focus by default) this process raises while it lives.
class FocusEvents {
 public:
  explicit FocusEvents(DWORD event = EVENT_OBJECT_FOCUS) {
    g_focusEvents = &events;
    m_hook = SetWinEventHook(event, event, nullptr, OnFocusEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  }
  ~FocusEvents() {
    if (m_hook) UnhookWinEvent(m_hook);
    g_focusEvents = nullptr;
  }
  bool Hooked() const { return m_hook != nullptr; }
  // The child ids of the focus events raised for items of `hwnd` (the
  // system raises its own for the window itself when it takes the focus).
  std::vector<long> For(HWND hwnd) const {
    std::vector<long> ids;
    for (const auto& [window, child] : events) {
      if (window == hwnd && child != CHILDID_SELF) ids.push_back(child);
    }
    return ids;
  }
  std::vector<std::pair<HWND, long>> events;

 private:
  HWINEVENTHOOK m_hook = nullptr;
};

class MainWindowAccess : public MainWindowFixture {
 protected:
  CMainWnd& Open() {
    window = std::make_unique<CMainWnd>(session, -1);
    EXPECT_NE(window->m_hWnd, nullptr);
    ShowWindow(window->m_hWnd, SW_SHOW);
    UpdateWindow(window->m_hWnd);
    SetForegroundWindow(window->m_hWnd);
    SetFocus(window->m_hWnd);
    PumpAsTheClient();
    return *window;
  }

  // The page area as it is once its first page has loaded.
  HWND ShowPageArea() {
    if (!window->PageArea()) return nullptr;
    ShowWindow(window->PageArea()->m_hWnd, SW_SHOWNA);
    return window->PageArea()->m_hWnd;
  }

  ComPtr<IAccessible> Accessible() {
    ComPtr<IAccessible> acc;
    EXPECT_EQ(AccessibleObjectFromWindow(window->m_hWnd, static_cast<DWORD>(OBJID_CLIENT), IID_PPV_ARGS(&acc)),
              S_OK);
    return acc;
  }

  POINT ClientOrigin() const {
    POINT origin{0, 0};
    ClientToScreen(window->m_hWnd, &origin);
    return origin;
  }

  // The frame's pixel at window point `p` (premultiplied BGRA).
  std::uint32_t Pixel(POINT p) const {
    const LayeredSkin& frame = window->Frame();
    return frame.Pixels()[static_cast<size_t>(p.y) * frame.Size().cx + p.x];
  }
};

// Where each child stands at 96 DPI (the layout table), in reading order.
struct Expected {
  const wchar_t* name;
  long role;
  MainButton button;
  RECT at96;
};
constexpr Expected kChildren[] = {
    {L"最小化", ROLE_SYSTEM_PUSHBUTTON, kBtnMinimise, {904, 110, 933, 139}},
    {L"关闭", ROLE_SYSTEM_PUSHBUTTON, kBtnClose, {942, 123, 971, 152}},
    {L"官方网站", ROLE_SYSTEM_LINK, kBtnHome, {322, 156, 432, 196}},
    {L"客服中心", ROLE_SYSTEM_LINK, kBtnService, {432, 156, 542, 196}},
    {L"充值中心", ROLE_SYSTEM_LINK, kBtnPay, {636, 156, 746, 196}},
    {L"游戏论坛", ROLE_SYSTEM_LINK, kBtnForum, {757, 156, 867, 196}},
};

}  // namespace

TEST_F(MainWindowAccess, ChildrenAreTheButtonsAndThePageAreaWhereTheLayoutPutsThem) {
  CMainWnd& w = Open();
  ComPtr<IAccessible> acc = Accessible();
  ASSERT_TRUE(acc);
  const MainButtonRects layout = MainButtonLayout(w.Dpi());
  const POINT origin = ClientOrigin();

  long count = 0;
  ASSERT_EQ(acc->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 6);  // the page area is no child while it is hidden

  for (size_t i = 0; i < std::size(kChildren); ++i) {
    const Expected& e = kChildren[i];
    SCOPED_TRACE(testing::Message() << "child " << i + 1);
    const Read r = ReadChild(acc.Get(), static_cast<long>(i) + 1);
    EXPECT_EQ(r.name, e.name);
    EXPECT_EQ(r.role, e.role);
    EXPECT_EQ(r.state, STATE_SYSTEM_FOCUSABLE | (e.role == ROLE_SYSTEM_LINK ? STATE_SYSTEM_LINKED : 0));
    EXPECT_TRUE(SameRect(r.location, Offset(layout[e.button], origin)));
    if (w.Dpi() == 96) {
      EXPECT_TRUE(SameRect(r.location, Offset(e.at96, origin)));
    }
  }

  // Hovering shows as hot, and a screen reader is told which items changed.
  {
    FocusEvents changes(EVENT_OBJECT_STATECHANGE);
    const RECT forum = layout[kBtnForum];
    const RECT pay = layout[kBtnPay];
    SendMessageW(w.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM((pay.left + pay.right) / 2, (pay.top + pay.bottom) / 2));
    SendMessageW(w.m_hWnd, WM_MOUSEMOVE, 0,
                 MAKELPARAM((forum.left + forum.right) / 2, (forum.top + forum.bottom) / 2));
    PumpFor(50);
    EXPECT_EQ(ReadChild(acc.Get(), 6).state, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED | STATE_SYSTEM_HOTTRACKED);
    EXPECT_EQ(ReadChild(acc.Get(), 5).state, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED);
    // pay lit; then pay out and forum lit (in reading order)
    EXPECT_EQ(changes.For(w.m_hWnd), (std::vector<long>{5, 5, 6}));
  }

  // Once shown, the page area is the seventh child: its own window's object.
  const HWND page = ShowPageArea();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(acc->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 7);
  EXPECT_TRUE(SameRect(ReadChild(acc.Get(), 7).location, Offset(MainPageRect(w.Dpi()), origin)));
  ComPtr<IDispatch> child;
  ASSERT_EQ(acc->get_accChild(ChildVariant(7), &child), S_OK);
  ComPtr<IAccessible> pageObject;
  ASSERT_EQ(child.As(&pageObject), S_OK);
  HWND pageWindow = nullptr;
  EXPECT_EQ(WindowFromAccessibleObject(pageObject.Get(), &pageWindow), S_OK);
  EXPECT_EQ(pageWindow, page);
}

// As a screen reader reads it: from a process of its own.
TEST_F(MainWindowAccess, AnotherProcessReadsTheButtonsAndPressesMinimise) {
  CMainWnd& w = Open();
  const MainButtonRects layout = MainButtonLayout(w.Dpi());
  const POINT origin = ClientOrigin();
  std::ostringstream expected;
  expected << "count\t6\n";
  for (size_t i = 0; i < std::size(kChildren); ++i) {
    const Expected& e = kChildren[i];
    const RECT r = layout[e.button];
    expected << i + 1 << "\t" << Utf8Of(e.name) << "\t" << e.role << "\t"
             << (STATE_SYSTEM_FOCUSABLE | (e.role == ROLE_SYSTEM_LINK ? STATE_SYSTEM_LINKED : 0)) << "\t"
             << origin.x + r.left << "," << origin.y + r.top << "," << r.right - r.left << "," << r.bottom - r.top
             << "\n";
  }
  expected << "action\t00000000\n";
  EXPECT_EQ(ReadAccessibleFromAnotherProcess(w.m_hWnd, 1), expected.str());
  PumpFor(50);
  EXPECT_TRUE(IsIconic(w.m_hWnd));
}

TEST_F(MainWindowAccess, DefaultActionOfEachButtonDoesWhatItsClickDoes) {
  {
    SCOPED_TRACE("minimise");
    CMainWnd& w = Open();
    ASSERT_EQ(Accessible()->accDoDefaultAction(ChildVariant(1)), S_OK);
    PumpAsTheClient();
    EXPECT_TRUE(IsIconic(w.m_hWnd));
    TearDown();
  }
  {
    SCOPED_TRACE("close asks first");
    SetUp();
    CMainWnd& w = Open();
    MessageBoxAnswerer answerer(IDCANCEL);
    ASSERT_EQ(Accessible()->accDoDefaultAction(ChildVariant(2)), S_OK);
    PumpAsTheClient();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].text, L"确定要退出吗？");
    EXPECT_EQ(answerer.Seen()[0].owner, w.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
    TearDown();
  }
  {
    SCOPED_TRACE("forum link");
    SetUp();
    RecordingBrowser browser;
    ASSERT_TRUE(browser.Ready());
    Open();
    ASSERT_EQ(Accessible()->accDoDefaultAction(ChildVariant(6)), S_OK);
    PumpAsTheClient();
    EXPECT_EQ(browser.FirstAddress(), MainLinkUrl(kBtnForum));
  }
}

TEST_F(MainWindowAccess, TabToTheForumLinkAndEnterAsksTheSystemBrowserForTheForum) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  FocusEvents focus;
  ASSERT_TRUE(focus.Hooked());
  CMainWnd& w = Open();
  Key(VK_F6);  // from the page area, where the keyboard starts, to the first button
  for (int i = 0; i < 5; ++i) Key(VK_TAB);
  PumpFor(50);
  EXPECT_EQ(w.FocusedItem(), 5);
  EXPECT_EQ(focus.For(w.m_hWnd), (std::vector<long>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ReadChild(Accessible().Get(), 6).state, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSED);
  EXPECT_FALSE(browser.Opened());
  Key(VK_RETURN);
  EXPECT_EQ(browser.FirstAddress(), L"http://" + std::wstring(deploy::kForumHost) + L"/forum.php?mod=forumdisplay&fid=188");
}

TEST_F(MainWindowAccess, SpaceAndShiftTabFromTheStart) {
  CMainWnd& w = Open();
  {
    ShiftHeld shift;
    Key(VK_F6);  // from the page area, where the keyboard starts: the last button
  }
  EXPECT_EQ(w.FocusedItem(), 5);
  Key(VK_TAB);  // wraps to the first (the page area is hidden)
  EXPECT_EQ(w.FocusedItem(), 0);
  Key(VK_SPACE);  // the minimise button
  EXPECT_TRUE(IsIconic(w.m_hWnd));
}

// Tab walks the buttons into the page area and then belongs to the page:
// the page gets it and the keyboard stays there. F6 reaches the first
// button, Shift+F6 the last; F6 on a button goes back into the page.
TEST_F(MainWindowAccess, TabStaysInThePageAreaAndF6ReachesTheButtons) {
  TestBrowserRegistration pages;
  ASSERT_TRUE(pages.Registered());
  TestBrowserJournal journal;
  CMainWnd& w = Open();
  const HWND page = ShowPageArea();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(WaitForLoadedPage(GetCurrentProcessId(), L"/game/s/wdAccess/"), nullptr);
  auto inPage = [&] {
    const HWND focus = GetFocus();
    return focus && (focus == page || IsChild(page, focus));
  };
  Key(VK_F6);  // the keyboard starts in the page area: to the first button
  EXPECT_EQ(w.FocusedItem(), 0);
  for (int i = 0; i < 6; ++i) Key(VK_TAB);
  EXPECT_EQ(w.FocusedItem(), CMainWnd::kMainPageItem);
  EXPECT_TRUE(inPage());
  Key(VK_TAB);
  Key(VK_TAB);
  PumpAsTheClient();
  EXPECT_TRUE(inPage());
  EXPECT_EQ(journal.Count("KeyDown 9"), 2) << "the page did not get its Tabs";

  Key(VK_F6);
  PumpAsTheClient();
  EXPECT_EQ(GetFocus(), w.m_hWnd);
  EXPECT_EQ(w.FocusedItem(), 0);
  Key(VK_F6);
  EXPECT_EQ(w.FocusedItem(), CMainWnd::kMainPageItem);
  EXPECT_TRUE(inPage());
  {
    ShiftHeld shift;
    Key(VK_F6);
    PumpAsTheClient();
  }
  EXPECT_EQ(w.FocusedItem(), 5);
  EXPECT_EQ(GetFocus(), w.m_hWnd);
  EXPECT_EQ(journal.Count("KeyDown"), 2) << "a key that moved the focus reached the page";
}

TEST_F(MainWindowAccess, GoldRingOnlyAfterTheKeyboardWasUsed) {
  CMainWnd& w = Open();
  const RECT minimise = w.Buttons()[kBtnMinimise].rect;
  const POINT edge{minimise.left, (minimise.top + minimise.bottom) / 2};
  const std::uint32_t before = Pixel(edge);
  // What the player sees of the button's edge: gold pixels in its left column.
  const POINT origin = ClientOrigin();
  const RECT column{origin.x + minimise.left, origin.y + minimise.top, origin.x + minimise.left + 1,
                    origin.y + minimise.bottom};
  const auto goldOnScreen = [&] {
    PumpFor(100);
    return CountPixels(CaptureScreen(column), [](int r, int g, int b) {
      const std::uint32_t gold = SkinColor::kFocusGold;
      return r == static_cast<int>((gold >> 16) & 0xFF) && g == static_cast<int>((gold >> 8) & 0xFF) &&
             b == static_cast<int>(gold & 0xFF);
    });
  };
  // The mouse alone never shows it.
  SendMessageW(w.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(edge.x + 3, edge.y));
  SendMessageW(w.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(Pixel(edge), before);
  EXPECT_EQ(goldOnScreen(), 0);
  SaveScreenshot(L"main-window-without-keyboard");

  // The keyboard starts in the page area: F6 takes it to the first button.
  Key(VK_F6);
  EXPECT_EQ(Pixel(edge), SkinColor::kFocusGold);  // opaque, so premultiplied it is the same
  EXPECT_EQ(goldOnScreen(), minimise.bottom - minimise.top);
  SaveScreenshot(L"main-window-focus-ring-after-f6");
  // Gone when the window loses the focus, back when it has it again.
  SetFocus(nullptr);
  EXPECT_EQ(Pixel(edge), before);
  SetFocus(w.m_hWnd);
  EXPECT_EQ(Pixel(edge), SkinColor::kFocusGold);
  // Moved on to the next button: the minimise button is as before.
  Key(VK_TAB);
  EXPECT_EQ(Pixel(edge), before);
  const RECT close = w.Buttons()[kBtnClose].rect;
  EXPECT_EQ(Pixel({close.left, (close.top + close.bottom) / 2}), SkinColor::kFocusGold);
}
