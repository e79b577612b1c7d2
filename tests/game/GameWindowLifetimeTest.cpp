// The game window closed while one of its own prompts or dialogs is still
// open: the window object must outlive the handler that opened it. Run
// under Wine's heap checking, a freed object touched afterwards ends the
// test program with an access violation.
#include "GameWindowFixture.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "AppMessages.h"
#include "ClientSession.h"
#include "Deployment.h"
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
  const bool pageArea = g_pMainWnd && g_pMainWnd->m_pWebDlg && g_pMainWnd->m_pWebDlg->m_hWnd == hwnd;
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
  EXPECT_EQ(main->m_pGameWnd, nullptr);
  EXPECT_FALSE(IsWindow(game));
  EXPECT_TRUE(IsWindowVisible(main->m_hWnd));
}

// What two prompts used to do: the main window closes the game while a
// prompt of it is open (its handler is still running underneath).
TEST_F(GameWindow, ClosedUnderItsOwnPromptOrDialogTheGameGoesCleanly) {
  struct Case {
    const char* name;
    GameItem opens;   // the prompt (close) or the boss-key dialog
    UINT closing;     // what reaches the main window meanwhile
    WPARAM command;
    bool exits;       // the whole client ends
  };
  const Case cases[] = {
      {"leave-game asked meanwhile", kItemClose, WM_CLOSEGAME, 0, false},
      {"tray exit over the prompt", kItemClose, WM_COMMAND, ID_TRAY_EXIT, true},
      {"tray exit over the boss-key dialog", kItemBoss, WM_COMMAND, ID_TRAY_EXIT, true},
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
      modalWasOpen = main->m_pGameWnd && main->m_pGameWnd->ModalOpen();
      SendMessageW(mainWnd, c.closing, c.command, 0);
      CancelLeftBoxesLater();
    });
    Click(c.opens);  // returns once the prompt or dialog has gone with its window
    Pump();
    EXPECT_TRUE(modalWasOpen) << c.name;
    EXPECT_FALSE(IsWindow(game)) << c.name;
    EXPECT_TRUE(MessageBoxes().empty()) << c.name;  // nothing of the game window stays on screen
    EXPECT_EQ(GameWindowHandle(), nullptr) << c.name;
    EXPECT_EQ(IsWindow(mainWnd) == FALSE, c.exits) << c.name;
    if (!c.exits) {
      EXPECT_EQ(main->m_pGameWnd, nullptr) << c.name;
      EXPECT_TRUE(IsWindowVisible(mainWnd)) << c.name;
    }
  }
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
  EXPECT_EQ(GameWindowHandle(main->m_pGameWnd), game);
  EXPECT_FALSE(main->m_pGameWnd->ModalOpen());
}

// The pay page closes itself ("closedBox") while its own Alt+F4 prompt is
// open: the window goes under its pre-translation, the prompt with it.
TEST_F(GameWindow, APageWindowClosedUnderItsOwnExitPromptGoesCleanly) {
  CVurerGame& game = OpenGame();
  main->SetPayUrl(L"http://" + std::wstring(deploy::kPayHost) + L"/game/s/pay/?g=qe");
  Click(kItemPay);
  ASSERT_NE(game.m_pPayWnd, nullptr);
  HWND pay = game.m_pPayWnd->GetSafeHwnd();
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
  EXPECT_EQ(game.m_pPayWnd, nullptr);
  EXPECT_TRUE(MessageBoxes().empty());
  // The game goes on.
  EXPECT_EQ(main->m_pGameWnd, &game);
  EXPECT_TRUE(IsWindowVisible(Game()));
}
