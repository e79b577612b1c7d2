// The boss-key dialog, opened modeless over a window that holds the key,
// with the player's keys and clicks played into it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "AppMessages.h"
#include "BossKeyDialog.h"
#include "GdiplusTest.h"
#include "MessageBoxAnswerer.h"
#include "ScreenCapture.h"
#include "WinApp.h"

namespace {
LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
// What the player's typing leaves in the dialog's hot-key field.
void SetKey(const CBosskey& d, WORD keyAndFlags) { SendMessageW(d.KeyField(), HKM_SETHOTKEY, keyAndFlags, 0); }

class BossKeyDialog : public GdiplusTest {
 protected:
  void SetUp() override {
    owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override {
    UnregisterHotKey(owner, kBossHotKeyId);
    DestroyWindow(owner);
  }
  // Registers `value` for the owner as the main window does.
  void Hold(DWORD keyValue) {
    value = keyValue;
    ASSERT_TRUE(RegisterHotKey(owner, kBossHotKeyId, 0, LOWORD(keyValue)));
  }
  bool Taken(UINT modifiers, UINT key) {
    if (!RegisterHotKey(nullptr, 77, modifiers, key)) return true;
    UnregisterHotKey(nullptr, 77);
    return false;
  }
  void PressOk(CBosskey& d) { SendMessageW(d.m_hWnd, WM_LBUTTONUP, 0, At(Centre(d.OkButton()))); }

  HWND owner = nullptr;
  DWORD value = 0xFFFFFFFF;
  std::wstring name = L"F10";
};
}  // namespace

TEST_F(BossKeyDialog, AltXIsStoredWithFieldFlagsAndRegisteredWithModAlt) {
  Hold(VK_F10);
  CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
  ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
  RECT r{};
  GetWindowRect(dialog.m_hWnd, &r);
  EXPECT_EQ(r.right - r.left, 355);
  EXPECT_EQ(r.bottom - r.top, 169);
  EXPECT_EQ(LOWORD(SendMessageW(dialog.KeyField(), HKM_GETHOTKEY, 0, 0)), VK_F10);
  SetKey(dialog, MAKEWORD('X', HOTKEYF_ALT));
  PressOk(dialog);  // acts without a hover first
  EXPECT_EQ(value, MAKELONG('X', HOTKEYF_ALT));
  EXPECT_EQ(value, 0x0004'0058u);
  EXPECT_NE(name.find(L"X"), std::wstring::npos);
  EXPECT_TRUE(Taken(MOD_ALT, 'X'));
  EXPECT_FALSE(Taken(0, VK_F10));
  EXPECT_EQ(dialog.m_hWnd, nullptr);  // closed

  // Opened again it shows Alt+X.
  CBosskey again(nullptr, BossKeyTarget{owner, &value, &name});
  ASSERT_TRUE(again.Create(again.m_nIDTemplate, nullptr));
  EXPECT_EQ(LOWORD(SendMessageW(again.KeyField(), HKM_GETHOTKEY, 0, 0)), MAKEWORD('X', HOTKEYF_ALT));
}

TEST_F(BossKeyDialog, OkWithoutAChangeTouchesNothing) {
  Hold(VK_F10);
  CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
  ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
  PressOk(dialog);
  EXPECT_EQ(value, static_cast<DWORD>(VK_F10));
  EXPECT_EQ(name, L"F10");
  EXPECT_TRUE(Taken(0, VK_F10));  // still ours
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(BossKeyDialog, ATakenCombinationFailsKeepsTheValueAndLeavesNoKey) {
  Hold(VK_F10);
  ASSERT_TRUE(RegisterHotKey(nullptr, 78, MOD_ALT, 'Y'));  // another program holds Alt+Y
  CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
  ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
  MessageBoxAnswerer answerer;
  SetKey(dialog, MAKEWORD('Y', HOTKEYF_ALT));
  PressOk(dialog);
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].text, L"注册热键失败");
  EXPECT_NE(dialog.m_hWnd, nullptr);  // still open
  EXPECT_EQ(value, static_cast<DWORD>(VK_F10));
  EXPECT_EQ(name, L"F10");
  EXPECT_FALSE(Taken(0, VK_F10));  // no boss key registered now
  UnregisterHotKey(nullptr, 78);

  // A free combination afterwards registers.
  SetKey(dialog, MAKEWORD('Y', HOTKEYF_CONTROL));
  PressOk(dialog);
  EXPECT_EQ(value, MAKELONG('Y', HOTKEYF_CONTROL));
  EXPECT_TRUE(Taken(MOD_CONTROL, 'Y'));
}

TEST_F(BossKeyDialog, EscapeAndEnterAreNoDialogKeysAndCloseNeedsAHover) {
  Hold(VK_F10);
  CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
  ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
  for (WPARAM key : {WPARAM{VK_ESCAPE}, WPARAM{VK_RETURN}}) {
    MSG msg{dialog.KeyField(), WM_KEYDOWN, key, 0};
    if (!CWinApp::PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    EXPECT_NE(dialog.m_hWnd, nullptr) << key;
  }
  const POINT close = Centre(dialog.CloseButton());
  SendMessageW(dialog.m_hWnd, WM_LBUTTONUP, 0, At(close));
  EXPECT_NE(dialog.m_hWnd, nullptr);
  SendMessageW(dialog.m_hWnd, WM_MOUSEMOVE, 0, At(close));
  SendMessageW(dialog.m_hWnd, WM_LBUTTONUP, 0, At(close));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(value, static_cast<DWORD>(VK_F10));
}

// The name shown in the game window's tool tip and kept in the settings:
// the keyboard's own key names ("Ctrl" on Windows, "Control" under Wine),
// modifiers in the order control, shift, alt, each followed by " + ".
TEST_F(BossKeyDialog, TheKeyIsNamedWithItsModifiersInAFixedOrder) {
  auto keyName = [](UINT key) {
    wchar_t text[64] = {};
    GetKeyNameTextW(static_cast<LONG>(MapVirtualKeyW(key, 0)) << 16, text, 64);
    return std::wstring(text);
  };
  const std::wstring ctrl = keyName(VK_CONTROL), shift = keyName(VK_SHIFT), alt = keyName(VK_MENU);
  ASSERT_FALSE(ctrl.empty() || shift.empty() || alt.empty());
  struct Case {
    BYTE key, flags;
    std::wstring name;
  };
  const Case cases[] = {
      {'X', HOTKEYF_CONTROL | HOTKEYF_SHIFT | HOTKEYF_ALT, ctrl + L" + " + shift + L" + " + alt + L" + X"},
      {'X', HOTKEYF_ALT | HOTKEYF_SHIFT, shift + L" + " + alt + L" + X"},
      {VK_F9, HOTKEYF_CONTROL, ctrl + L" + F9"},
      {VK_F11, 0, L"F11"},
  };
  Hold(VK_F10);
  for (const Case& c : cases) {
    CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
    ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
    SetKey(dialog, MAKEWORD(c.key, c.flags));
    PressOk(dialog);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
  }
}

namespace {
struct Key {
  WPARAM code;
  bool shift = false;
  bool control = false;
};
// Delivers key presses to the window with the focus, as the message loop
// does, with Shift (or Ctrl) held for the keys marked so.
void Press(const CBosskey& d, const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    if (!d.m_hWnd) break;
    BYTE state[256]{};
    GetKeyboardState(state);
    state[VK_SHIFT] = key.shift ? 0x80 : 0;
    state[VK_CONTROL] = key.control ? 0x80 : 0;
    SetKeyboardState(state);
    const HWND focus = GetFocus();
    MSG msg{focus == d.KeyField() ? focus : d.m_hWnd, WM_KEYDOWN, key.code, 0};
    if (!CWinApp::PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // And what the key left queued (the character it made), as the loop runs it.
    MSG queued;
    while (PeekMessageW(&queued, nullptr, 0, 0, PM_REMOVE)) {
      if (CWinApp::PreTranslate(queued)) continue;
      TranslateMessage(&queued);
      DispatchMessageW(&queued);
    }
  }
  BYTE state[256]{};
  GetKeyboardState(state);
  state[VK_SHIFT] = 0;
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
}
}  // namespace

// F6 and Shift+F6 leave the field for the buttons (close, field, OK in
// reading order), where Tab and Shift+Tab walk on, wrapping; a focused
// button answers Enter and Space, and Escape there closes. In the field
// every other key, Tab too, is the field's.
TEST_F(BossKeyDialog, F6ReachesTheButtonsWhichAnswerEnterSpaceAndEscape) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    bool closed;
    DWORD valueAfter;
  };
  const DWORD altX = MAKELONG('X', HOTKEYF_ALT);
  const Case cases[] = {
      {"F6 to OK, enter", {{VK_F6}, {VK_RETURN}}, true, altX},
      {"F6 to OK, space", {{VK_F6}, {VK_SPACE}}, true, altX},
      {"tab wraps to close, enter", {{VK_F6}, {VK_TAB}, {VK_RETURN}}, true, VK_F10},
      {"shift+F6 to close, space", {{VK_F6, true}, {VK_SPACE}}, true, VK_F10},
      {"escape on a button closes", {{VK_F6}, {VK_ESCAPE}}, true, VK_F10},
      {"back into the field, where enter and escape stay", {{VK_F6}, {VK_TAB, true}, {VK_RETURN}, {VK_ESCAPE}}, false,
       VK_F10},
      {"F6 on a button goes back to the field", {{VK_F6}, {VK_F6}, {VK_ESCAPE}}, false, VK_F10},
  };
  for (const Case& c : cases) {
    SetUp();
    Hold(VK_F10);
    CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
    ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
    ASSERT_EQ(GetFocus(), dialog.KeyField()) << c.what;
    SendMessageW(dialog.KeyField(), HKM_SETHOTKEY, MAKEWORD('X', HOTKEYF_ALT), 0);
    Press(dialog, c.keys);
    EXPECT_EQ(dialog.m_hWnd == nullptr, c.closed) << c.what;
    EXPECT_EQ(value, c.valueAfter) << c.what;
    if (dialog.m_hWnd) {
      EXPECT_EQ(GetFocus(), dialog.KeyField()) << c.what;
      dialog.DestroyWindow();
    }
    TearDown();
  }
}

// Tab typed into the field is a key like any other: Ctrl+Tab and Shift+Tab
// stay in the field as the combination, and OK registers it.
TEST_F(BossKeyDialog, TabCanBePartOfTheBossKey) {
  const struct {
    const char* what;
    Key key;
    BYTE flags;
    UINT modifiers;
  } cases[] = {
      {"ctrl+tab", {VK_TAB, false, true}, HOTKEYF_CONTROL, MOD_CONTROL},
      {"shift+tab", {VK_TAB, true, false}, HOTKEYF_SHIFT, MOD_SHIFT},
  };
  for (const auto& c : cases) {
    SetUp();
    Hold(VK_F10);
    CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
    ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
    Press(dialog, {c.key});
    EXPECT_EQ(GetFocus(), dialog.KeyField()) << c.what;
    EXPECT_EQ(LOWORD(SendMessageW(dialog.KeyField(), HKM_GETHOTKEY, 0, 0)), MAKEWORD(VK_TAB, c.flags)) << c.what;
    ShowForScreenshot({dialog.m_hWnd}, std::wstring(L"bosskey-") + (c.flags == HOTKEYF_CONTROL ? L"ctrl" : L"shift") +
                                           L"-tab");
    PressOk(dialog);
    EXPECT_EQ(dialog.m_hWnd, nullptr) << c.what;
    EXPECT_EQ(value, MAKELONG(VK_TAB, c.flags)) << c.what;
    // The client holds it now: nobody else can register it.
    EXPECT_TRUE(Taken(c.modifiers, VK_TAB)) << c.what;
    TearDown();
  }
}
