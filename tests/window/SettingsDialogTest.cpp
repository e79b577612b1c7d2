// The settings dialog run modally, with the player's clicks played into it
// once it is up.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "ClientRun.h"
#include "GdiplusTest.h"
#include "MainWindowFixture.h"
#include "MainWnd.h"
#include "Message.h"
#include "WinApp.h"
#include "resource.h"

namespace {
using Script = std::function<void(CMessage&)>;

// Runs `dialog` modally; `script` runs once the dialog's window is up, then
// Escape-like closing is left to the script itself.
CMessage* s_dialog = nullptr;
Script* s_script = nullptr;

void CALLBACK PlayScript(HWND, UINT, UINT_PTR id, DWORD) {
  if (!s_dialog->m_hWnd || !IsWindowVisible(s_dialog->m_hWnd)) return;
  KillTimer(nullptr, id);
  (*s_script)(*s_dialog);
}

INT_PTR RunWith(CMessage& dialog, Script script) {
  s_dialog = &dialog;
  s_script = &script;
  SetTimer(nullptr, 0, 30, &PlayScript);
  return dialog.DoModal();
}

LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
void Move(CMessage& d, POINT p) { SendMessageW(d.m_hWnd, WM_MOUSEMOVE, 0, At(p)); }
void Release(CMessage& d, POINT p) { SendMessageW(d.m_hWnd, WM_LBUTTONUP, 0, At(p)); }
void Click(CMessage& d, POINT p) {
  SendMessageW(d.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
  Release(d, p);
}

class SettingsDialog : public GdiplusTest {
 protected:
  // Opens the dialog on the given fields and records what it showed.
  INT_PTR Run(Script script) {
    CMessage dialog;
    dialog.SelectSettingsLayout(&closeType, &autoStart);
    return RunWith(dialog, [&](CMessage& d) {
      shown = {d.ExitDirectly(), d.MinimiseToTray(), d.AutoStart()};
      GetClientRect(d.m_hWnd, &client);
      script(d);
    });
  }
  int closeType = 0;
  int autoStart = 0;
  std::vector<int> shown;  // exit directly, minimise to tray, start at boot
  RECT client{};
};
}  // namespace

TEST_F(SettingsDialog, NeverChosenShowsMinimiseToTrayAndTickedBoxAndOkStoresIt) {
  closeType = 0;
  autoStart = 0;
  // OK acts on release even though the pointer never moved over it.
  EXPECT_EQ(Run([](CMessage& d) { Release(d, Centre(d.OkButton())); }), IDOK);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(closeType, 1);
  EXPECT_EQ(autoStart, 1);
  EXPECT_EQ(client.right, 340);
  EXPECT_EQ(client.bottom, 200);
}

TEST_F(SettingsDialog, ExitChoiceIsShownAndKept) {
  closeType = 2;
  autoStart = 0;
  EXPECT_EQ(Run([](CMessage& d) { Release(d, Centre(d.OkButton())); }), IDOK);
  EXPECT_EQ(shown, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(closeType, 2);
  EXPECT_EQ(autoStart, 0);
}

TEST_F(SettingsDialog, EitherRadioSwapsTheChoiceAndTheBoxToggles) {
  closeType = 1;
  autoStart = 1;
  std::vector<int> afterSelected, afterOther;
  Run([&](CMessage& d) {
    Click(d, Centre(d.TrayOption()));  // the one already on
    afterSelected = {d.ExitDirectly(), d.MinimiseToTray()};
    Click(d, Centre(d.TrayOption()));
    afterOther = {d.ExitDirectly(), d.MinimiseToTray()};
    Click(d, Centre(d.ExitOption()));
    Click(d, Centre(d.AutoStartOption()));
    SendMessageW(d.m_hWnd, WM_COMMAND, IDOK, 0);  // Enter
  });
  EXPECT_EQ(afterSelected, (std::vector<int>{1, 0}));
  EXPECT_EQ(afterOther, (std::vector<int>{0, 1}));
  EXPECT_EQ(closeType, 2);
  EXPECT_EQ(autoStart, 0);
}

TEST_F(SettingsDialog, CancelCloseAndEscapeChangeNothing) {
  const std::vector<std::pair<const char*, Script>> ways = {
      {"cancel", [](CMessage& d) {
         Release(d, Centre(d.CancelButton()));  // not hovered yet: nothing
         Click(d, Centre(d.ExitOption()));
         Move(d, Centre(d.CancelButton()));
         Release(d, Centre(d.CancelButton()));
       }},
      {"close", [](CMessage& d) {
         Click(d, Centre(d.AutoStartOption()));
         Release(d, Centre(d.CloseButton()));
         Move(d, Centre(d.CloseButton()));
         Release(d, Centre(d.CloseButton()));
       }},
      {"escape", [](CMessage& d) {
         Click(d, Centre(d.ExitOption()));
         PostMessageW(d.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
       }},
  };
  for (const auto& [name, way] : ways) {
    closeType = 1;
    autoStart = 1;
    EXPECT_EQ(Run(way), IDCANCEL) << name;
    EXPECT_EQ(closeType, 1) << name;
    EXPECT_EQ(autoStart, 1) << name;
  }
}

namespace {
int s_drags = 0;
WNDPROC s_old = nullptr;
// Counts drag requests and keeps them from starting the system's move loop.
LRESULT CALLBACK CountDrags(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SYSCOMMAND && (w & 0xFFF0) == SC_MOVE) {
    ++s_drags;
    return 0;
  }
  return CallWindowProcW(s_old, h, m, w, l);
}
}  // namespace

TEST_F(SettingsDialog, OnlyTheCaptionBandDragsTheDialog) {
  s_drags = 0;
  Run([](CMessage& d) {
    s_old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(d.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountDrags)));
    SendMessageW(d.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At({170, 60}));   // body
    SendMessageW(d.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(Centre(d.CloseButton())));
    SendMessageW(d.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At({170, 10}));   // caption band
    SetWindowLongPtrW(d.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_old));
    PostMessageW(d.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(s_drags, 1);
}

namespace {
// Delivers key presses to the dialog as the message loop does (through the
// windows' pre-translation), with Shift held for the keys marked so.
struct Key {
  WPARAM code;
  bool shift = false;
};
void Press(CMessage& d, std::vector<Key> keys) {
  for (const Key& key : keys) {
    BYTE state[256]{};
    GetKeyboardState(state);
    state[VK_SHIFT] = key.shift ? 0x80 : 0;
    SetKeyboardState(state);
    MSG msg{d.m_hWnd, WM_KEYDOWN, key.code, 0};
    if (!CWinApp::PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!d.m_hWnd || !IsWindowVisible(d.m_hWnd)) break;
  }
  BYTE state[256]{};
  GetKeyboardState(state);
  state[VK_SHIFT] = 0;
  SetKeyboardState(state);
}
}  // namespace

// The dialog opens with the focus on the chosen radio; Tab visits the close
// button, the radios, the box, OK and Cancel, in reading order, and wraps.
TEST_F(SettingsDialog, KeysAloneChangeTheChoicesAndSaveOrCancel) {
  struct Case {
    const char* what;
    int closeType, autoStart;  // before
    std::vector<Key> keys;
    INT_PTR result;
    int closeTypeAfter, autoStartAfter;
  };
  const Case cases[] = {
      {"arrow to exit, tab to the box, space, enter", 1, 1, {{VK_UP}, {VK_TAB}, {VK_TAB}, {VK_SPACE}, {VK_RETURN}},
       IDOK, 2, 0},
      {"every arrow goes to the other radio", 2, 0, {{VK_DOWN}, {VK_RIGHT}, {VK_LEFT}, {VK_RETURN}}, IDOK, 1, 0},
      {"shift+tab focuses without choosing; space chooses", 1, 1, {{VK_TAB, true}, {VK_RETURN}}, IDOK, 1, 1},
      {"shift+tab then space", 1, 1, {{VK_TAB, true}, {VK_SPACE}, {VK_RETURN}}, IDOK, 2, 1},
      {"arrows do nothing on the box", 1, 0, {{VK_TAB}, {VK_DOWN}, {VK_SPACE}, {VK_RETURN}}, IDOK, 1, 1},
      {"enter on cancel cancels", 1, 1, {{VK_SPACE}, {VK_UP}, {VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_RETURN}},
       IDCANCEL, 1, 1},
      {"space on OK saves", 2, 1, {{VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_SPACE}}, IDOK, 2, 1},
      {"shift+tab from the first radio reaches close", 1, 1, {{VK_UP}, {VK_TAB, true}, {VK_RETURN}}, IDCANCEL, 1,
       1},
      {"tab wraps from cancel to close, then the first radio", 1, 1,
       {{VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_TAB}, {VK_SPACE}, {VK_RETURN}}, IDOK, 2, 1},
      {"escape after changes", 1, 1, {{VK_UP}, {VK_TAB}, {VK_TAB}, {VK_SPACE}, {VK_ESCAPE}}, IDCANCEL, 1, 1},
  };
  for (const Case& c : cases) {
    closeType = c.closeType;
    autoStart = c.autoStart;
    const INT_PTR result = Run([&](CMessage& d) {
      Press(d, c.keys);
      if (d.m_hWnd && IsWindowVisible(d.m_hWnd)) d.EndDialog(-2);  // the keys left it open
    });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(closeType, c.closeTypeAfter) << c.what;
    EXPECT_EQ(autoStart, c.autoStartAfter) << c.what;
  }
}

namespace {
std::vector<WPARAM> s_roadKeys;
// Once the settings dialog is up, types the keys into it.
void CALLBACK TypeIntoSettings(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = nullptr;
  while ((dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr)) != nullptr) {
    if (GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId() && IsWindowVisible(dialog)) break;
  }
  if (!dialog) return;
  KillTimer(nullptr, id);
  for (WPARAM key : s_roadKeys) {
    MSG msg{dialog, WM_KEYDOWN, key, 0};
    if (!CWinApp::PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

class SettingsRoad : public MainWindowFixture {};
}  // namespace

// From the tray menu's settings command to the settings file, by keys alone:
// the close policy by an arrow, the start-at-boot box by Space, saved by Enter.
TEST_F(SettingsRoad, KeysChangeTheCloseChoiceAndTheBoxAndTheFileKeepsThem) {
  window = std::make_unique<CMainWnd>(session, -1);
  ASSERT_NE(window->m_hWnd, nullptr);
  // No settings file: never chosen, so the dialog offers minimise to tray
  // and the box ticked.
  s_roadKeys = {VK_UP, VK_TAB, VK_TAB, VK_SPACE, VK_RETURN};
  SetTimer(nullptr, 0, 30, &TypeIntoSettings);
  SendMessageW(window->m_hWnd, WM_COMMAND, ID_TRAY_SETTINGS, 0);
  const HWND hwnd = window->m_hWnd;
  SendMessageW(hwnd, WM_COMMAND, ID_TRAY_EXIT, 0);
  ASSERT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(IniValue(ini, L"qe", L"CloseType"), L"2");
  EXPECT_EQ(IniValue(ini, L"qe", L"AutoStart"), L"0");
}
