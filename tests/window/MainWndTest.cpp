// The main window created in this process, driven with real messages and
// checked by what a player or another window would see.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>

#include <functional>
#include <memory>

#include "Deployment.h"
#include "AppMessages.h"
#include "ClientRun.h"
#include "GdiplusTest.h"
#include "MainWindowFixture.h"
#include "MainWnd.h"
#include "MessageBoxAnswerer.h"
#include "RecordingBrowser.h"
#include "Settings.h"
#include "SysCommandSpy.h"
#include "TempFolder.h"
#include "WebDlg.h"
#include "Text.h"
#include "resource.h"

namespace {
LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool TrayIconPresent(HWND hwnd) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = hwnd;
  data.uID = kTrayIconId;
  data.uFlags = NIF_TIP;
  lstrcpynW(data.szTip, L"ZanduSablor", ARRAYSIZE(data.szTip));
  return Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

// What the main window still holds when its WM_DESTROY arrives. The system
// forgets the tray icon and hot key of a destroyed window by itself, so a
// missing release shows only before the window is gone.
struct HeldAtDestroy {
  HWND window = nullptr;
  UINT modifiers = 0, key = 0;  // the boss key
  bool checked = false, trayIcon = false, bossKey = false;
};
HeldAtDestroy* s_held = nullptr;

LRESULT CALLBACK CheckAtDestroy(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && s_held && call->hwnd == s_held->window && call->message == WM_DESTROY) {
    s_held->checked = true;
    s_held->trayIcon = TrayIconPresent(call->hwnd);
    s_held->bossKey = !RegisterHotKey(nullptr, 81, s_held->modifiers, s_held->key);
    if (!s_held->bossKey) UnregisterHotKey(nullptr, 81);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class MainWindow : public MainWindowFixture {
 protected:

  // Written as the installer writes the file.
  void Ini(const wchar_t* key, const wchar_t* value) { WriteIniString(ini, key, value); }

  // Opens the window as start-up does.
  CMainWnd& Open(int startMode = -1) {
    window = std::make_unique<CMainWnd>(session, startMode);
    EXPECT_NE(window->m_hWnd, nullptr);
    ShowWindow(window->m_hWnd, startMode == 1 ? SW_HIDE : SW_SHOW);
    UpdateWindow(window->m_hWnd);
    Pump();
    return *window;
  }

  void Move(POINT p) { SendMessageW(window->m_hWnd, WM_MOUSEMOVE, 0, At(p)); }
  void Click(POINT p) {
    SendMessageW(window->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    SendMessageW(window->m_hWnd, WM_LBUTTONUP, 0, At(p));
  }
  RECT Button(int which) const { return window->Buttons()[which].rect; }

};
}  // namespace

TEST_F(MainWindow, OpensCentredAndLayeredWithItsTrayIcon) {
  CMainWnd& w = Open();
  RECT r{};
  GetWindowRect(w.m_hWnd, &r);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 1132) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 722) / 2);
  EXPECT_EQ(r.right - r.left, 1132);
  EXPECT_EQ(r.bottom - r.top, 722);
  if (GetSystemMetrics(SM_CXSCREEN) == 1920 && GetSystemMetrics(SM_CYSCREEN) == 1080) {
    EXPECT_EQ(r.left, 394);
    EXPECT_EQ(r.top, 179);
  }
  EXPECT_TRUE(GetWindowLongPtrW(w.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  wchar_t title[64] = {};
  GetWindowTextW(w.m_hWnd, title, 64);
  EXPECT_STREQ(title, L"ZanduSablor");
  EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
  EXPECT_EQ(session.MainWindow(), w.m_hWnd);  // where the other windows send what is the main window's
  EXPECT_TRUE(w.HasTrayIcon());
  EXPECT_TRUE(TrayIconPresent(w.m_hWnd));
  // Handed over after the first frame, for the taskbar and Alt+Tab.
  EXPECT_NE(SendMessageW(w.m_hWnd, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(w.m_hWnd, WM_GETICON, ICON_SMALL, 0), 0);
}

// A new taskbar (Explorer restarted, or one that came up after a start at
// boot, when the first add failed) knows no icons; its announcement brings
// ours back. One that somehow kept it keeps one icon.
TEST_F(MainWindow, TrayIconComesBackWhenANewTaskbarAnnouncesItself) {
  CMainWnd& w = Open();
  ASSERT_TRUE(TrayIconPresent(w.m_hWnd));
  NOTIFYICONDATAW gone{};
  gone.cbSize = NOTIFYICONDATAW_V3_SIZE;
  gone.hWnd = w.m_hWnd;
  gone.uID = kTrayIconId;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));  // what a taskbar's restart does to it
  ASSERT_FALSE(TrayIconPresent(w.m_hWnd));

  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  ASSERT_NE(taskbarCreated, 0u);
  SendMessageW(w.m_hWnd, taskbarCreated, 0, 0);
  EXPECT_TRUE(TrayIconPresent(w.m_hWnd));
  EXPECT_TRUE(w.HasTrayIcon());

  SendMessageW(w.m_hWnd, taskbarCreated, 0, 0);
  EXPECT_TRUE(TrayIconPresent(w.m_hWnd));
  EXPECT_TRUE(w.HasTrayIcon());
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
  EXPECT_FALSE(TrayIconPresent(w.m_hWnd)) << "the announcement added a second icon";
  SendMessageW(w.m_hWnd, taskbarCreated, 0, 0);  // the window still ends with its icon
}

TEST_F(MainWindow, VisibleStartPlacesThePageAreaOverTheContent) {
  CMainWnd& w = Open();
  ASSERT_NE(w.PageArea(), nullptr);
  RECT main{}, page{};
  GetWindowRect(w.m_hWnd, &main);
  GetWindowRect(w.PageArea()->m_hWnd, &page);
  EXPECT_EQ(page.left - main.left, 274);
  EXPECT_EQ(page.top - main.top, 205);
  EXPECT_EQ(page.right - page.left, 654);
  EXPECT_EQ(page.bottom - page.top, 414);
  // Hidden until its first page has loaded.
  EXPECT_FALSE(IsWindowVisible(w.PageArea()->m_hWnd));
  SetWindowPos(w.m_hWnd, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(w.PageArea()->m_hWnd, &page);
  EXPECT_EQ(page.left, 100 + 274);
  EXPECT_EQ(page.top, 50 + 205);
}

TEST_F(MainWindow, HiddenStartMakesNoPageAreaUntilFirstShown) {
  CMainWnd& w = Open(1);
  EXPECT_FALSE(IsWindowVisible(w.m_hWnd));
  EXPECT_EQ(w.PageCreated(), false);
  EXPECT_EQ(w.PageArea(), nullptr);
  EXPECT_TRUE(TrayIconPresent(w.m_hWnd));
  ShowWindow(w.m_hWnd, SW_SHOW);
  EXPECT_EQ(w.PageCreated(), true);
  ASSERT_NE(w.PageArea(), nullptr);
  RECT main{}, page{};
  GetWindowRect(w.m_hWnd, &main);
  GetWindowRect(w.PageArea()->m_hWnd, &page);
  EXPECT_EQ(page.left - main.left, 274);  // created already placed
  EXPECT_EQ(page.top - main.top, 205);
}

TEST_F(MainWindow, HoverMovesFromLinkToLinkWithOneRedraw) {
  CMainWnd& w = Open();
  Move(Centre(Button(kBtnHome)));
  const int before = w.RedrawCount();
  Move(Centre(Button(kBtnService)));
  EXPECT_EQ(w.RedrawCount(), before + 1);
  for (int i = 0; i < kMainButtons; ++i) EXPECT_EQ(w.Buttons()[i].state, i == kBtnService ? 1 : 0) << i;
  Move({Button(kBtnService).left + 2, Button(kBtnService).top + 2});
  EXPECT_EQ(w.RedrawCount(), before + 1);  // still on the same link: nothing to recompose
}

TEST_F(MainWindow, PressOnAButtonDoesNotDragButElsewhereDoes) {
  CMainWnd& w = Open();
  SysCommandSpy spy(w.m_hWnd);
  for (int b = 0; b < kBtnSpare; ++b) SendMessageW(w.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(Centre(Button(b))));
  EXPECT_EQ(spy.moves, 0);
  SendMessageW(w.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At({600, 100}));
  EXPECT_EQ(spy.moves, 1);
}

TEST_F(MainWindow, LinksOpenInTheDefaultBrowserOnlyAfterAHoveredPress) {
  // The default browser is a recorder that notes the address it was given.
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  CMainWnd& w = Open();
  // Pressed on the pay link, dragged out and released elsewhere: nothing.
  Move(Centre(Button(kBtnPay)));
  SendMessageW(w.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(Centre(Button(kBtnPay))));
  Move({600, 400});
  SendMessageW(w.m_hWnd, WM_LBUTTONUP, 0, At({600, 400}));
  // A release on the link without the pointer having moved over it: nothing.
  SendMessageW(w.m_hWnd, WM_LBUTTONUP, 0, At(Centre(Button(kBtnForum))));
  Sleep(500);
  EXPECT_FALSE(browser.Opened());

  Move(Centre(Button(kBtnPay)));
  Click(Centre(Button(kBtnPay)));
  EXPECT_EQ(browser.FirstAddress(), std::wstring(L"http://") + deploy::kPayHost + L"/?g=qe");
  EXPECT_EQ(w.Buttons()[kBtnPay].state, 0);
}

TEST_F(MainWindow, CloseButtonFollowsTheClosePolicy) {
  struct Case {
    int closeType;
    int answer;
    bool exits, hides;
  };
  const Case cases[] = {
      {0, IDOK, true, false}, {2, IDOK, true, false}, {1, IDOK, false, true},
      {-1, IDOK, true, false},  // never chosen: the setting reads -1
      {0, IDCANCEL, false, false}, {1, IDCANCEL, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    CMainWnd& w = Open();
    w.SetClosePolicy(c.closeType);
    HWND hwnd = w.m_hWnd;
    MessageBoxAnswerer answerer(c.answer);
    Move(Centre(Button(kBtnClose)));
    Click(Centre(Button(kBtnClose)));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].caption, L"退出提示");
    EXPECT_EQ(answerer.Seen()[0].text, L"确定要退出吗？");
    EXPECT_EQ(answerer.Seen()[0].owner, hwnd);
    EXPECT_EQ(!IsWindow(hwnd), c.exits) << c.closeType << " " << c.answer;
    if (IsWindow(hwnd)) {
      EXPECT_EQ(!IsWindowVisible(hwnd), c.hides) << c.closeType << " " << c.answer;
    }
    TearDown();
  }
}

TEST_F(MainWindow, TrayExitSavesSettingsWithoutAsking) {
  Ini(L"hotkey", L"");  // no boss key: saved as -1
  Ini(L"hotName", L"无");
  Ini(L"CloseType", L"1");
  Ini(L"AutoStart", L"1");
  Ini(L"start", L"1");
  Ini(L"uid", L"12345");
  CMainWnd& w = Open();
  // What the exit writes must come from the window, not from the file it read.
  DeleteFileW(ini.c_str());
  HWND hwnd = w.m_hWnd;
  MessageBoxAnswerer answerer;
  SendMessageW(hwnd, WM_COMMAND, ID_TRAY_EXIT, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(answerer.Seen().empty());
  EXPECT_FALSE(TrayIconPresent(hwnd));
  EXPECT_EQ(IniValue(ini, L"qe", L"CloseType"), L"1");
  EXPECT_EQ(IniValue(ini, L"qe", L"AutoStart"), L"1");
  EXPECT_EQ(IniValue(ini, L"qe", L"hotkey"), L"-1");
  EXPECT_EQ(IniValue(ini, L"qe", L"hotName"), L"无");
  // The session outlives the window and no longer names it; what it holds stays.
  EXPECT_EQ(session.MainWindow(), nullptr);
  EXPECT_EQ(session.Uid(), L"12345");
}

TEST_F(MainWindow, ARealExitReleasesTheTrayIconAndTheBossKeyBeforeTheWindowGoes) {
  struct Case {
    const char* way;
    int closeType;
    std::function<void(CMainWnd&)> exit;
  };
  const Case cases[] = {
      {"tray exit", 1, [](CMainWnd& w) { SendMessageW(w.m_hWnd, WM_COMMAND, ID_TRAY_EXIT, 0); }},
      {"close button", 2,
       [this](CMainWnd&) {
         MessageBoxAnswerer ok(IDOK);
         Move(Centre(Button(kBtnClose)));
         Click(Centre(Button(kBtnClose)));
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    Ini(L"hotkey", L"262265");  // Alt+F10
    CMainWnd& w = Open();
    w.SetClosePolicy(c.closeType);
    ASSERT_TRUE(w.HasBossKey()) << c.way;
    ASSERT_TRUE(TrayIconPresent(w.m_hWnd)) << c.way;
    HeldAtDestroy held{w.m_hWnd, MOD_ALT, VK_F10};
    s_held = &held;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &CheckAtDestroy, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    HWND hwnd = w.m_hWnd;
    c.exit(w);
    UnhookWindowsHookEx(hook);
    s_held = nullptr;
    EXPECT_FALSE(IsWindow(hwnd)) << c.way;
    ASSERT_TRUE(held.checked) << c.way;
    EXPECT_FALSE(held.trayIcon) << c.way;
    EXPECT_FALSE(held.bossKey) << c.way;
    TearDown();
  }
}

TEST_F(MainWindow, AltF4AndEscape) {
  CMainWnd& w = Open();
  MessageBoxAnswerer answerer(IDCANCEL);
  MSG escape{w.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0};
  EXPECT_TRUE(w.PreTranslateMessage(&escape));
  MSG altF4{w.m_hWnd, WM_SYSKEYDOWN, VK_F4, 0};
  EXPECT_TRUE(w.PreTranslateMessage(&altF4));
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].text, L"确定要退出吗？");
  EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
}

TEST_F(MainWindow, BossKeyTogglesTheWindowAndHoldsTheKey) {
  Ini(L"hotkey", L"262265");  // Alt+F10
  CMainWnd& w = Open();
  EXPECT_TRUE(w.HasBossKey());
  EXPECT_FALSE(RegisterHotKey(nullptr, 7, MOD_ALT, VK_F10));  // taken by the client
  SendMessageW(w.m_hWnd, WM_HOTKEY, kBossHotKeyId, 0);
  EXPECT_FALSE(IsWindowVisible(w.m_hWnd));
  SendMessageW(w.m_hWnd, WM_HOTKEY, kBossHotKeyId, 0);
  EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
  SendMessageW(w.m_hWnd, WM_COMMAND, ID_TRAY_TOGGLE, 0);
  EXPECT_FALSE(IsWindowVisible(w.m_hWnd));
  SendMessageW(w.m_hWnd, WM_TRAYNOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
}

// Two clients of one install (here two main windows of the program's
// folder): a key chosen in one is saved, the other reads it and lets go
// of the old key, which the chooser's new one replaces for both.
TEST_F(MainWindow, BossKeyChosenInOneClientIsEveryClients) {
  CMainWnd& holder = Open();
  ASSERT_TRUE(holder.HasBossKey());  // F10
  ClientSession otherSession;  // the other client's
  CMainWnd other(otherSession, -1);
  ASSERT_NE(other.m_hWnd, nullptr);
  Pump();
  EXPECT_FALSE(other.HasBossKey());  // held by the first, quietly

  // The boss-key dialog of the other client's game window registers Alt+X
  // there, puts it in the session and tells its main window.
  const DWORD altX = MAKELONG('X', HOTKEYF_ALT);
  ASSERT_TRUE(RegisterHotKey(other.m_hWnd, kBossHotKeyId, MOD_ALT, 'X'));
  otherSession.SetBossKey(altX, L"Alt + X");
  SendMessageW(other.m_hWnd, WM_BOSSKEYCHOSEN, 0, 0);
  Pump();
  EXPECT_EQ(IniValue(ini, L"qe", L"hotkey"), std::to_wstring(altX));
  EXPECT_EQ(IniValue(ini, L"qe", L"hotName"), L"Alt + X");
  EXPECT_EQ(session.BossKey(), altX);
  EXPECT_EQ(session.BossKeyName(), L"Alt + X");
  EXPECT_FALSE(holder.HasBossKey());
  EXPECT_TRUE(RegisterHotKey(nullptr, 9, 0, VK_F10)) << "the old key is still held";
  UnregisterHotKey(nullptr, 9);
  EXPECT_FALSE(RegisterHotKey(nullptr, 9, MOD_ALT, 'X')) << "nobody holds the new key";

  // The chooser ends: the first takes the key over.
  SendMessageW(other.m_hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);
  Pump();
  EXPECT_TRUE(holder.HasBossKey());
  EXPECT_FALSE(RegisterHotKey(nullptr, 9, MOD_ALT, 'X'));
}

TEST_F(MainWindow, TakenBossKeyLeavesNoBossKeyAndNoError) {
  ASSERT_TRUE(RegisterHotKey(nullptr, 9, 0, VK_F10));
  MessageBoxAnswerer answerer;
  CMainWnd& w = Open();
  EXPECT_FALSE(w.HasBossKey());
  EXPECT_TRUE(answerer.Seen().empty());
  UnregisterHotKey(nullptr, 9);
}

TEST_F(MainWindow, ClosePolicyOneOnlyHidesAndTheTrayBringsItBack) {
  CMainWnd& w = Open();
  w.SetClosePolicy(1);
  SendMessageW(w.m_hWnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(w.m_hWnd));
  EXPECT_FALSE(IsWindowVisible(w.m_hWnd));
  EXPECT_TRUE(TrayIconPresent(w.m_hWnd));
  SendMessageW(w.m_hWnd, WM_TRAYNOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
}

TEST_F(MainWindow, FirstRunDateIsWrittenByItsTimerOnce) {
  CMainWnd& w = Open();
  SendMessageW(w.m_hWnd, WM_TIMER, kFirstRunTimerId, 0);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(IniValue(ini, L"qe", L"nYear"), std::to_wstring(now.wYear));
  Ini(L"nYear", L"2001");
  SendMessageW(w.m_hWnd, WM_TIMER, kFirstRunTimerId, 0);
  EXPECT_EQ(IniValue(ini, L"qe", L"nYear"), L"2001");
}
