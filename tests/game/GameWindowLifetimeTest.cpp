// The game window closed while one of its own prompts or dialogs is still
// open: the window object must outlive the handler that opened it. Run
// under Wine's heap checking, a freed object touched afterwards ends the
// test program with an access violation.
#include "GameWindowFixture.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "AppMessages.h"
#include "ClientRun.h"
#include "ClientSession.h"
#include "Deployment.h"
#include "MessageBoxAnswerer.h"
#include "PayWnd.h"
#include "WinApp.h"
#include "WebDlg.h"
#include "resource.h"

namespace {
constexpr wchar_t kLeaveGameQuestion[] = L"确定要退出当前正在玩的游戏吗？";

// Runs jobs from inside whatever modal loop the thread is in next (a
// thread timer's callback is dispatched by every message loop). A job may
// queue the next one; what is still queued when the object goes is dropped.
class InsideModalLoop {
 public:
  InsideModalLoop() = default;
  ~InsideModalLoop() {
    if (s_timer) KillTimer(nullptr, s_timer);
    s_timer = 0;
    s_job = nullptr;
  }
  InsideModalLoop(const InsideModalLoop&) = delete;
  InsideModalLoop& operator=(const InsideModalLoop&) = delete;

  static void Next(std::function<void()> job) {
    s_job = std::move(job);
    s_timer = SetTimer(nullptr, 0, 50, &Run);
  }

 private:
  static void CALLBACK Run(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (id == s_timer) s_timer = 0;
    if (auto job = std::move(s_job)) {
      s_job = nullptr;
      job();
    }
  }
  static inline std::function<void()> s_job;
  static inline UINT_PTR s_timer = 0;
};

// The message boxes and dialogs of this thread (not the page area, which
// is a dialog too), on screen or hidden.
BOOL CALLBACK CollectDialog(HWND hwnd, LPARAM param) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  const bool dialog = lstrcmpW(name, L"#32770") == 0;
  const bool pageArea = GetDlgItem(hwnd, CWebDlg::kBrowserId) != nullptr;  // the main window's
  if (dialog && !pageArea) reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> MessageBoxes() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Runs `job` inside the modal loop of the one prompt or dialog of this
// thread as soon as it is open (a loop may run before it is).
void WhenOneIsOpen(std::function<void(HWND)> job) {
  InsideModalLoop::Next([job] {
    const std::vector<HWND> open = MessageBoxes();
    if (open.size() == 1) {
      job(open[0]);
    } else {
      WhenOneIsOpen(job);
    }
  });
}

// Cancels whatever box is still open once the next loop runs, so that a
// fault shows as a failed check instead of a test that never ends.
void CancelLeftBoxesLater() {
  InsideModalLoop::Next([] {
    for (HWND box : MessageBoxes()) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  });
}
}  // namespace

TEST_F(GameWindow, OneLeavePromptAtATimeOwnedByTheGameWindow) {
  OpenGame();
  HWND game = Game();
  InsideModalLoop inside;
  HWND owner = nullptr;
  BOOL gameEnabled = TRUE;
  std::wstring text;
  size_t boxesAfterSecondPress = 0;
  WhenOneIsOpen([&](HWND box) {
    owner = GetWindow(box, GW_OWNER);
    gameEnabled = IsWindowEnabled(game);
    wchar_t buffer[64] = {};
    GetDlgItemTextW(box, 0xFFFF, buffer, 64);
    text = buffer;
    // A second press of close while the prompt is open (a click the
    // player queued, or one another program sends) asks nothing more; a
    // second prompt would be counted and cancelled from its own loop.
    // The check may also run only after the prompt has gone (a loaded
    // machine): it never lowers what was counted while the prompt was open.
    InsideModalLoop::Next([&, box] {
      boxesAfterSecondPress = std::max(boxesAfterSecondPress, MessageBoxes().size());
      for (HWND other : MessageBoxes()) {
        if (other != box) PostMessageW(other, WM_COMMAND, IDCANCEL, 0);
      }
    });
    Click(kItemClose);
    boxesAfterSecondPress = std::max(boxesAfterSecondPress, MessageBoxes().size());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  Click(kItemClose);
  Pump();
  EXPECT_EQ(boxesAfterSecondPress, 1u);
  EXPECT_EQ(owner, game);
  EXPECT_FALSE(gameEnabled);  // the title bar cannot be clicked meanwhile
  EXPECT_EQ(text, kLeaveGameQuestion);
  // The one OK leaves the game.
  EXPECT_EQ(main->GameWnd(), nullptr);
  EXPECT_FALSE(IsWindow(game));
  EXPECT_TRUE(IsWindowVisible(main->m_hWnd));
}

// What two prompts used to do: the main window closes the game while a
// prompt of it is open (its handler is still running underneath).
TEST_F(GameWindow, ClosedUnderItsOwnPromptOrDialogTheGameGoesCleanly) {
  struct Case {
    const char* name;
    GameItem opens;   // the prompt (close) or the boss-key dialog
    UINT closing;     // what reaches the main window (or the game window) meanwhile
    WPARAM command;
    bool exits;       // the whole client ends
    bool toGame = false;
  };
  const Case cases[] = {
      {"leave-game asked meanwhile", kItemClose, WM_CLOSEGAME, 0, false},
      {"tray exit over the prompt", kItemClose, WM_COMMAND, ID_TRAY_EXIT, true},
      {"tray exit over the boss-key dialog", kItemBoss, WM_COMMAND, ID_TRAY_EXIT, true},
      {"another program closes it over the prompt", kItemClose, WM_CLOSE, 0, false, true},
      {"another program closes it over the boss-key dialog", kItemBoss, WM_CLOSE, 0, false, true},
  };
  for (const Case& c : cases) {
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    InsideModalLoop inside;
    OpenGame();
    HWND game = Game();
    HWND mainWnd = main->m_hWnd;
    bool modalWasOpen = false;
    WhenOneIsOpen([&](HWND) {
      modalWasOpen = main->GameWnd() && main->GameWnd()->ModalOpen();
      SendMessageW(c.toGame ? game : mainWnd, c.closing, c.command, 0);
      CancelLeftBoxesLater();
    });
    Click(c.opens);  // returns once the prompt or dialog has gone with its window
    Pump();
    EXPECT_TRUE(modalWasOpen) << c.name;
    EXPECT_FALSE(IsWindow(game)) << c.name;
    EXPECT_TRUE(MessageBoxes().empty()) << c.name;  // nothing of the game window stays on screen
    EXPECT_EQ(GameWindowHandle(main->GameWnd()), nullptr) << c.name;
    EXPECT_EQ(IsWindow(mainWnd) == FALSE, c.exits) << c.name;
    if (!c.exits) {
      EXPECT_EQ(main->GameWnd(), nullptr) << c.name;
      EXPECT_TRUE(IsWindowVisible(mainWnd)) << c.name;
    }
  }
}

namespace {
// Counts the WM_CLOSEGAME messages the main window takes from its queue.
HWND s_countedMain = nullptr;
int s_leaveRequests = 0;

LRESULT CALLBACK CountLeaveRequests(int code, WPARAM removal, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && msg->hwnd == s_countedMain && msg->message == WM_CLOSEGAME) {
    ++s_leaveRequests;
  }
  return CallNextHookEx(nullptr, code, removal, lParam);
}
}  // namespace

// However the game window is closed, it ends one way: at most one request
// reaches the main window, which lets go of its pointer; the end itself
// asks for nothing more (a second request would show the main window and
// reload its page twice).
TEST_F(GameWindow, EveryWayOfClosingTheGameEndsItOnceThroughTheMainWindow) {
  struct Case {
    const char* name;
    std::function<void(HWND game)> close;
    int requests;  // WM_CLOSEGAME posted to the main window
  };
  const Case cases[] = {
      {"the leave button's OK",
       [this](HWND) {
         MessageBoxAnswerer ok(IDOK);
         Click(kItemClose);
       },
       1},
      {"WM_CLOSE (Alt+F4, another program)", [](HWND game) { SendMessageW(game, WM_CLOSE, 0, 0); }, 1},
      {"the system menu's close", [](HWND game) { SendMessageW(game, WM_SYSCOMMAND, SC_CLOSE, 0); }, 1},
      {"destroyed by another program", [](HWND game) { DestroyWindow(game); }, 1},
      {"the main window's own leave, sent", [this](HWND) { SendMessageW(main->m_hWnd, WM_CLOSEGAME, 0, 0); }, 0},
  };
  for (const Case& c : cases) {
    OpenGame();
    HWND game = Game();
    ASSERT_FALSE(IsWindowVisible(main->m_hWnd)) << c.name;
    s_countedMain = main->m_hWnd;
    s_leaveRequests = 0;
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &CountLeaveRequests, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    c.close(game);
    for (int i = 0; i < 5; ++i) {
      Pump();
      Sleep(20);
    }
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(s_leaveRequests, c.requests) << c.name;
    EXPECT_FALSE(IsWindow(game)) << c.name;
    EXPECT_EQ(main->GameWnd(), nullptr) << c.name;
    EXPECT_TRUE(IsWindowVisible(main->m_hWnd)) << c.name;
  }
}

// A key chosen in the game window's boss-key dialog goes into the session
// and to the main window by message: the main window holds it, saves it,
// and the old key is free.
TEST_F(GameWindow, ABossKeyChosenInTheGameWindowIsTheMainWindowsAndSaved) {
  OpenGame();
  ASSERT_TRUE(main->HasBossKey());  // F10, the default
  InsideModalLoop inside;
  bool typed = false;
  WhenOneIsOpen([&](HWND dialog) {
    HWND field = FindWindowExW(dialog, nullptr, HOTKEY_CLASSW, nullptr);
    typed = field != nullptr;
    if (field) SendMessageW(field, HKM_SETHOTKEY, MAKEWORD('X', HOTKEYF_ALT), 0);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    CancelLeftBoxesLater();
  });
  Click(kItemBoss);  // returns once the dialog has gone
  Pump();
  ASSERT_TRUE(typed);
  const DWORD altX = MAKELONG('X', HOTKEYF_ALT);
  EXPECT_EQ(session.BossKey(), altX);
  EXPECT_EQ(IniValue(ini, L"qe", L"hotkey"), std::to_wstring(altX));
  EXPECT_TRUE(main->HasBossKey());
  EXPECT_FALSE(RegisterHotKey(nullptr, 9, MOD_ALT, 'X')) << "the main window holds the new key";
  EXPECT_TRUE(RegisterHotKey(nullptr, 9, 0, VK_F10)) << "the old key is still held";
  UnregisterHotKey(nullptr, 9);
}

TEST_F(GameWindow, TheBossKeyHidesAnOpenPromptWithItsWindowAndBringsItBack) {
  OpenGame();
  HWND game = Game();
  struct Seen {
    BOOL game, box;
  };
  Seen hidden{}, shown{};
  HWND box = nullptr;
  InsideModalLoop inside;
  WhenOneIsOpen([&](HWND open) {
    box = open;
    SendMessageW(main->m_hWnd, WM_HOTKEY, kBossHotKeyId, 0);
    hidden = {IsWindowVisible(game), IsWindowVisible(box)};
    SendMessageW(main->m_hWnd, WM_HOTKEY, kBossHotKeyId, 0);
    shown = {IsWindowVisible(game), IsWindowVisible(box)};
    PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  });
  Click(kItemClose);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(hidden.game);
  EXPECT_FALSE(hidden.box);
  EXPECT_TRUE(shown.game);
  EXPECT_TRUE(shown.box);
  // Cancelled: the game goes on.
  EXPECT_EQ(GameWindowHandle(main->GameWnd()), game);
  EXPECT_FALSE(main->GameWnd()->ModalOpen());
}

// The pay page closes itself ("closedBox") while its own Alt+F4 prompt is
// open: the window goes under its pre-translation, the prompt with it.
TEST_F(GameWindow, APageWindowClosedUnderItsOwnExitPromptGoesCleanly) {
  CVurerGame& game = OpenGame();
  session.SetPayUrl(L"http://" + std::wstring(deploy::kPayHost) + L"/game/s/pay/?g=qe");
  Click(kItemPay);
  ASSERT_NE(game.PayWindow(), nullptr);
  HWND pay = game.PayWindow()->GetSafeHwnd();
  InsideModalLoop inside;
  HWND promptOwner = nullptr;
  WhenOneIsOpen([&](HWND box) {
    promptOwner = GetWindow(box, GW_OWNER);
    SendMessageW(Game(), WM_CLOSEPAY, 0, 0);
    CancelLeftBoxesLater();
  });
  MSG altF4{pay, WM_SYSKEYDOWN, VK_F4, 0x20000000};
  EXPECT_TRUE(CWinApp::PreTranslate(altF4));  // returns once the prompt went with its window
  Pump();
  EXPECT_TRUE(promptOwner == pay || promptOwner == Game());
  EXPECT_FALSE(IsWindow(pay));
  EXPECT_EQ(game.PayWindow(), nullptr);
  EXPECT_TRUE(MessageBoxes().empty());
  // The game goes on.
  EXPECT_EQ(main->GameWnd(), &game);
  EXPECT_TRUE(IsWindowVisible(Game()));
}
