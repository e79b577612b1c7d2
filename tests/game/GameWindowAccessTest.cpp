// The game window read as a screen reader reads it (through the system's
// accessibility interface) and driven by key messages alone. The same tests
// run on the ordinary display and on a scaled one (tests/CMakeLists.txt).
#include <oleacc.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AccessibleReading.h"
#include "GameWindowFixture.h"
#include "MessageBoxAnswerer.h"
#include "ScreenCapture.h"
#include "ShiftHeld.h"
#include "TestBrowser.h"
#include "WebDlg.h"
#include "WinApp.h"

using Microsoft::WRL::ComPtr;

namespace {

// Runs what is queued as the client's loop does, key pre-translation included.
void PumpAsTheClient() {
  MSG msg;
  for (int i = 0; i < 500 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (CWinApp::PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A key press as the keyboard delivers it to the window that has the focus.
void Key(WPARAM key) {
  const HWND target = GetFocus();
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  PumpAsTheClient();
}

testing::AssertionResult SameRect(const RECT& actual, const RECT& expected) {
  if (EqualRect(&actual, &expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "{" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                     << actual.bottom << "}, expected {" << expected.left << ", " << expected.top
                                     << ", " << expected.right << ", " << expected.bottom << "}";
}

// Runs `job` with the first dialog (not the main window's page area) this
// thread opens, from inside that dialog's own loop (a thread timer's
// callback is dispatched by every loop).
class WhenADialogOpens {
 public:
  explicit WhenADialogOpens(std::function<void(HWND)> job) {
    s_job = std::move(job);
    s_timer = SetTimer(nullptr, 0, 50, &Check);
  }
  ~WhenADialogOpens() {
    if (s_timer) KillTimer(nullptr, s_timer);
    s_timer = 0;
    s_job = nullptr;
  }
  WhenADialogOpens(const WhenADialogOpens&) = delete;
  WhenADialogOpens& operator=(const WhenADialogOpens&) = delete;

 private:
  static BOOL CALLBACK Find(HWND hwnd, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    const bool pageArea = GetDlgItem(hwnd, CWebDlg::kBrowserId) != nullptr;  // the main window's
    if (lstrcmpW(name, L"#32770") != 0 || pageArea || !IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  static void CALLBACK Check(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &Find, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog || !s_job) return;
    KillTimer(nullptr, s_timer);
    s_timer = 0;
    auto job = std::move(s_job);
    s_job = nullptr;
    job(dialog);
  }
  static inline std::function<void(HWND)> s_job;
  static inline UINT_PTR s_timer = 0;
};

std::vector<long>* g_focusIds = nullptr;
HWND g_focusWindow = nullptr;

void CALLBACK OnFocusEvent(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (g_focusIds && hwnd == g_focusWindow && object == OBJID_CLIENT && child != CHILDID_SELF) {
    g_focusIds->push_back(child);
  }
}

class GameWindowAccess : public GameWindow {
 protected:
  ComPtr<IAccessible> Accessible() {
    ComPtr<IAccessible> acc;
    EXPECT_EQ(AccessibleObjectFromWindow(Game(), static_cast<DWORD>(OBJID_CLIENT), IID_PPV_ARGS(&acc)), S_OK);
    return acc;
  }
  CVurerGame& OpenShown() {
    CVurerGame& game = OpenGame();
    SetForegroundWindow(Game());
    PumpAsTheClient();
    return game;
  }
  POINT ClientOrigin() {
    POINT origin{0, 0};
    ClientToScreen(Game(), &origin);
    return origin;
  }
};

// The title bar left to right with the account bound (no trial badge) and
// no customer service yet (no VIP button): child id, item and name.
struct Expected {
  long id;
  GameItem item;
  const wchar_t* name;
};
constexpr Expected kShown[] = {
    {3, kItemPay, L"扫码支付"},      {4, kItemServer, L"选服"},     {5, kItemClear, L"清除缓存"},
    {6, kItemBoss, L"老板键"},       {7, kItemMinimise, L"最小化"}, {8, kItemMaximise, L"最大化"},
    {9, kItemClose, L"关闭"},
};
constexpr long kPageId = 10;

}  // namespace

TEST_F(GameWindowAccess, ChildrenAreTheShownTitleBarButtonsAndTheGamePage) {
  CVurerGame& game = OpenShown();
  ComPtr<IAccessible> acc = Accessible();
  ASSERT_TRUE(acc);
  long count = 0;
  ASSERT_EQ(acc->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 8);  // seven buttons and the page; the VIP button and the trial badge are hidden

  RECT client{};
  GetClientRect(Game(), &client);
  const TitleBarRects table = LayoutTitleBar(client.right, StandardGameSkinSizes(), false, false, game.Dpi());
  const RECT TitleBarRects::*const tableRect[] = {&TitleBarRects::pay,      &TitleBarRects::server,
                                                   &TitleBarRects::clear,    &TitleBarRects::boss,
                                                   &TitleBarRects::minimise, &TitleBarRects::maximise,
                                                   &TitleBarRects::close};
  const POINT origin = ClientOrigin();
  for (size_t i = 0; i < std::size(kShown); ++i) {
    const Expected& e = kShown[i];
    SCOPED_TRACE(testing::Message() << "child " << e.id);
    EXPECT_EQ(AccessibleName(acc.Get(), e.id), e.name);
    EXPECT_EQ(AccessibleRole(acc.Get(), e.id), ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(AccessibleState(acc.Get(), e.id), STATE_SYSTEM_FOCUSABLE);
    RECT expected = table.*tableRect[i];
    OffsetRect(&expected, origin.x, origin.y);
    EXPECT_TRUE(SameRect(AccessibleLocation(acc.Get(), e.id), expected));
  }
  // Hidden buttons are no children.
  BSTR name = nullptr;
  EXPECT_EQ(acc->get_accName(ChildVariant(1), &name), E_INVALIDARG);  // VIP
  EXPECT_EQ(acc->get_accName(ChildVariant(2), &name), E_INVALIDARG);  // trial badge

  // The game page is the browser's own window object, where the layout puts it.
  RECT page = GameBrowserRect(client.right, client.bottom, game.Dpi());
  OffsetRect(&page, origin.x, origin.y);
  EXPECT_TRUE(SameRect(AccessibleLocation(acc.Get(), kPageId), page));
  ComPtr<IDispatch> child;
  ASSERT_EQ(acc->get_accChild(ChildVariant(kPageId), &child), S_OK);
  ComPtr<IAccessible> pageObject;
  ASSERT_EQ(child.As(&pageObject), S_OK);
  HWND pageWindow = nullptr;
  EXPECT_EQ(WindowFromAccessibleObject(pageObject.Get(), &pageWindow), S_OK);
  EXPECT_EQ(pageWindow, game.Browser().Window());

  // Hover shows as hot; a pressed system button as pressed.
  Move(Centre(Item(kItemBoss)));
  EXPECT_EQ(AccessibleState(acc.Get(), 6), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_HOTTRACKED);
  Move(Centre(Item(kItemClose)));
  SendMessageW(Game(), WM_LBUTTONDOWN, MK_LBUTTON, At(Centre(Item(kItemClose))));
  EXPECT_EQ(AccessibleState(acc.Get(), 9), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_PRESSED);
}

TEST_F(GameWindowAccess, DefaultActionOfEachButtonDoesWhatItsClickDoes) {
  {
    SCOPED_TRACE("minimise");
    OpenShown();
    ASSERT_EQ(Accessible()->accDoDefaultAction(ChildVariant(7)), S_OK);
    PumpAsTheClient();
    EXPECT_TRUE(IsIconic(Game()));
  }
  {
    SCOPED_TRACE("close asks whether to leave the game");
    TearDown();
    SetUp();
    OpenShown();
    MessageBoxAnswerer answerer(IDCANCEL);
    ASSERT_EQ(Accessible()->accDoDefaultAction(ChildVariant(9)), S_OK);
    PumpAsTheClient();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].text, L"确定要退出当前正在玩的游戏吗？");
    EXPECT_EQ(answerer.Seen()[0].owner, Game());
  }
  {
    SCOPED_TRACE("boss key opens its dialog");
    TearDown();
    SetUp();
    OpenShown();
    HWND dialog = nullptr, owner = nullptr;
    bool modal = false;
    WhenADialogOpens when([&](HWND open) {
      dialog = open;
      owner = GetWindow(open, GW_OWNER);
      modal = main->GameWnd() && main->GameWnd()->ModalOpen();
      PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_EQ(Accessible()->accDoDefaultAction(ChildVariant(6)), S_OK);
    PumpAsTheClient();
    EXPECT_NE(dialog, nullptr);
    EXPECT_TRUE(modal);
    EXPECT_EQ(owner, Game());
  }
  {
    SCOPED_TRACE("maximise, and the button is called restore then");
    TearDown();
    SetUp();
    CVurerGame& game = OpenShown();
    ComPtr<IAccessible> acc = Accessible();
    ASSERT_EQ(acc->accDoDefaultAction(ChildVariant(8)), S_OK);
    PumpAsTheClient();
    EXPECT_TRUE(session.MaximizeGame());
    EXPECT_EQ(AccessibleName(acc.Get(), 8), L"还原");
    (void)game;
  }
}

TEST_F(GameWindowAccess, TabToTheBossKeyAndEnterOpensItsDialog) {
  OpenShown();
  std::vector<long> ids;
  g_focusIds = &ids;
  g_focusWindow = Game();
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocusEvent,
                                             GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  // From wherever the focus is (the game page or the window): pay, server
  // selection, clear cache, boss key.
  for (int i = 0; i < 4; ++i) Key(VK_TAB);
  Pump();
  UnhookWinEvent(hook);
  g_focusIds = nullptr;
  EXPECT_EQ(ids, (std::vector<long>{3, 4, 5, 6}));
  EXPECT_EQ(main->GameWnd()->FocusedItem(), 5);
  EXPECT_EQ(AccessibleState(Accessible().Get(), 6), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
  UpdateWindow(Game());
  SaveScreenshot(L"game-window-focus-ring-on-boss-key");

  HWND dialog = nullptr, owner = nullptr;
  WhenADialogOpens when([&](HWND open) {
    dialog = open;
    owner = GetWindow(open, GW_OWNER);
    PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
  });
  Key(VK_RETURN);
  EXPECT_NE(dialog, nullptr);
  EXPECT_EQ(owner, Game());
}

// Tab in the game page is the game's: its key handler sees it (the game
// cycles targets with it) and the keyboard stays in the page. F6 reaches
// the title bar's first button, Shift+F6 its last; there Tab walks the
// buttons into the page, and F6 goes back into it.
TEST_F(GameWindowAccess, TabStaysInTheGamePageAndF6ReachesTheTitleBar) {
  TestBrowserRegistration pages;
  ASSERT_TRUE(pages.Registered());
  TestBrowserJournal journal;
  opening.gameUrl += L"&keys=1";
  CVurerGame& game = OpenShown();
  ASSERT_NE(WaitForLoadedPage(GetCurrentProcessId(), L"&keys=1"), nullptr);
  const HWND page = game.Browser().Window();
  auto inPage = [&] {
    const HWND focus = GetFocus();
    return focus && (focus == page || IsChild(page, focus));
  };
  // Into the page as a screen reader's default action takes it there.
  ASSERT_EQ(Accessible()->accDoDefaultAction(ChildVariant(kPageId)), S_OK);
  PumpAsTheClient();
  ASSERT_TRUE(inPage());

  for (int i = 1; i <= 3; ++i) {
    Key(VK_TAB);
    EXPECT_TRUE(inPage()) << "Tab " << i << " left the page";
    EXPECT_TRUE(journal.Has("alert target " + std::to_string(i % 3))) << "the page's handler missed Tab " << i;
  }
  EXPECT_EQ(game.FocusedItem(), 9);

  Key(VK_F6);  // to the first button: pay (the account is bound, no VIP yet)
  EXPECT_EQ(GetFocus(), Game());
  EXPECT_EQ(game.FocusedItem(), 2);
  UpdateWindow(Game());
  SaveScreenshot(L"game-window-f6-from-the-page");
  Key(VK_F6);  // back into the page
  EXPECT_TRUE(inPage());
  {
    ShiftHeld shift;
    Key(VK_F6);  // to the last button: close
  }
  EXPECT_EQ(GetFocus(), Game());
  EXPECT_EQ(game.FocusedItem(), 8);
  Key(VK_TAB);  // and on from the last button into the page
  EXPECT_TRUE(inPage());
  EXPECT_EQ(game.FocusedItem(), 9);
  EXPECT_EQ(journal.Count("alert target"), 3) << "a Tab that moved the focus reached the page";
}
