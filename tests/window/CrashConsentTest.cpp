// The crash prompt by keyboard: where its keys start, what Enter, Space,
// Escape and Tab do, and the ring on what the keyboard reached.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CrashConsent.h"
#include "Dpi.h"
#include "FocusRingPlace.h"
#include "GdiplusTest.h"
#include "ScreenCapture.h"
#include "ShiftHeld.h"
#include "SettingsLayout.h"
#include "SkinColors.h"
#include "WinApp.h"

namespace {

CCrashConsent* s_prompt = nullptr;
std::function<void(CCrashConsent&)>* s_script = nullptr;
void CALLBACK PlayScript(HWND, UINT, UINT_PTR id, DWORD) {
  if (!s_prompt->m_hWnd || !IsWindowVisible(s_prompt->m_hWnd)) return;
  KillTimer(nullptr, id);
  (*s_script)(*s_prompt);
}
// Runs the prompt modally and plays `script` once it is up.
INT_PTR RunPrompt(CCrashConsent& prompt, std::function<void(CCrashConsent&)> script) {
  s_prompt = &prompt;
  s_script = &script;
  SetTimer(nullptr, 0, 30, &PlayScript);
  return prompt.DoModal();
}

// Delivers a key press to `hwnd` as the message loop does ('S': Shift+Tab).
void Press(HWND hwnd, char key) {
  const bool shifted = key == 'S';
  std::optional<ShiftHeld> shift;
  if (shifted) shift.emplace();
  MSG msg{hwnd, WM_KEYDOWN, static_cast<WPARAM>(shifted ? VK_TAB : key), 0};
  if (!CWinApp::PreTranslate(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void LetPaint(HWND hwnd) {
  UpdateWindow(hwnd);
  for (int i = 0; i < 10; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(20);
  }
}

// The focus ring's colour as the screen holds it.
int GoldIn(const ScreenPixels& shot, const RECT& area) {
  return CountColourIn(shot, area, SkinColor::kFocusGold & 0xFFFFFF);
}

class CrashPrompt : public GdiplusOleTest {};

TEST_F(CrashPrompt, KeysSendOrNotAsTheFocusSays) {
  struct Case {
    const char* name;
    std::string keys;  // VK_TAB '\t', 'S' Shift+Tab, VK_SPACE ' ', VK_RETURN '\r', VK_ESCAPE '\x1b'
    INT_PTR result;
    bool always;
  };
  const std::vector<Case> cases{
      {"Enter sends: the keys start on send", "\r", IDOK, false},
      {"Escape does not send", "\x1b", IDCANCEL, false},
      {"Tab reaches don't send, which Enter presses", "\t\r", IDCANCEL, false},
      {"Shift+Tab reaches the box; Space ticks it, Enter sends", "S \r", IDOK, true},
      {"Space on send sends", " ", IDOK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCrashConsent prompt(4096);
    const INT_PTR result = RunPrompt(prompt, [&](CCrashConsent& p) {
      for (char key : c.keys) {
        if (p.m_hWnd) Press(p.m_hWnd, key);
      }
      if (p.m_hWnd && IsWindowVisible(p.m_hWnd)) p.EndDialog(-1);  // the keys left it open
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(prompt.Always(), c.always);
  }
}

// The mouse player's face has no ring; Shift+Tab puts one round the box.
TEST_F(CrashPrompt, RingShowsOnlyWhereTheKeyboardIs) {
  const int dpi = SystemDpi();
  const SettingsLayout l = LayOutSettings(dpi);
  CCrashConsent prompt(4096);
  RunPrompt(prompt, [&](CCrashConsent& p) {
    const HWND hwnd = p.m_hWnd;
    RECT window{};
    GetWindowRect(hwnd, &window);
    LetPaint(hwnd);
    EXPECT_EQ(GoldIn(CaptureScreen(window), window), 0);
    Press(hwnd, 'S');
    LetPaint(hwnd);
    const ScreenPixels after = CaptureScreen(window);
    RECT ring = FocusRingAround(l.autoStart, dpi, l.size);
    MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&ring), 2);
    EXPECT_GT(GoldIn(after, ring), 0);
    InflateRect(&ring, 1, 1);  // an odd pen width may spill a pixel
    EXPECT_EQ(GoldIn(after, window), GoldIn(after, ring));
    SaveScreenshot(L"crash-prompt-focus-" + std::to_wstring(dpi) + L"dpi");
    p.EndDialog(IDCANCEL);
  });
}

}  // namespace
