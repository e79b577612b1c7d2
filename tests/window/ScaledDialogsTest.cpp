// The settings and boss-key dialogs on a scaled display, and after a change
// of DPI: their size, where their buttons and field answer, their fonts.
// Points are taken from the 96-DPI design and scaled, so a dialog that
// forgot to scale (or scaled twice) misses them.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "AppMessages.h"
#include "BossKey.h"
#include "BossKeyDialog.h"
#include "DisplayScale.h"
#include "Dpi.h"
#include "GdiplusTest.h"
#include "ScreenCapture.h"
#include "Message.h"

namespace {
LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
POINT Scaled(POINT p96, int dpi) { return POINT{ScaleToDpi(p96.x, dpi), ScaleToDpi(p96.y, dpi)}; }
void Move(HWND hwnd, POINT p) { SendMessageW(hwnd, WM_MOUSEMOVE, 0, At(p)); }
void Release(HWND hwnd, POINT p) { SendMessageW(hwnd, WM_LBUTTONUP, 0, At(p)); }
void Click(HWND hwnd, POINT p) {
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
  Release(hwnd, p);
}
SIZE WindowSize(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}
// The rectangle of a child window in its parent's client coordinates.
RECT ChildRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, GetAncestor(child, GA_PARENT), reinterpret_cast<POINT*>(&r), 2);
  return r;
}
LONG FontHeight(HWND control) {
  LOGFONTW lf{};
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (!font || !GetObjectW(font, sizeof(lf), &lf)) return 0;
  return lf.lfHeight;
}
// Shows `windows` and saves the screen, named after the display's DPI, when
// QE_SCREENSHOT_DIR asks for screenshots.
void ShowForALook(std::initializer_list<HWND> windows, const std::wstring& name) {
  ShowForScreenshot(windows, name + L"-" + std::to_wstring(SystemDpi()) + L"dpi");
}

// A DPI other than the display's, to move the dialogs to.
int OtherDpi() { return SystemDpi() == 192 ? 120 : 192; }

// Design points (96 DPI): the centres of the settings dialog's OK, its
// start-at-boot box and its exit-directly box, and of the boss-key close.
constexpr POINT kSettingsOk{175, 177};
constexpr POINT kSettingsAutoStart{48, 143};
constexpr POINT kSettingsExit{48, 73};
constexpr POINT kBossClose{349, 5};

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

class ScaledDialogs : public GdiplusTest {
 protected:
  void SetUp() override {
    owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(RegisterHotKey(owner, kBossHotKeyId, 0, VK_F10));
  }
  void TearDown() override {
    UnregisterHotKey(owner, kBossHotKeyId);
    DestroyWindow(owner);
  }
  // Checks the boss-key dialog laid out at `dpi` and closes it with its close
  // button, found where the design puts it at that DPI.
  void ExpectBossKeyAtAndCloseIt(CBosskey& dialog, int dpi) {
    const SIZE size = WindowSize(dialog.m_hWnd);
    EXPECT_EQ(size.cx, ScaleToDpi(355, dpi));
    EXPECT_EQ(size.cy, ScaleToDpi(169, dpi));
    const RECT field = ChildRect(dialog.KeyField());
    EXPECT_EQ(field.left, ScaleToDpi(134, dpi));
    EXPECT_EQ(field.top, ScaleToDpi(72, dpi));
    EXPECT_EQ(field.right, ScaleToDpi(225, dpi));
    EXPECT_EQ(field.bottom, ScaleToDpi(94, dpi));
    EXPECT_EQ(FontHeight(dialog.KeyField()), -MulDiv(10, dpi, 72));  // 10 points
    const POINT close = Scaled(kBossClose, dpi);
    Move(dialog.m_hWnd, close);
    Release(dialog.m_hWnd, close);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(value, static_cast<DWORD>(VK_F10));
  }

  HWND owner = nullptr;
  DWORD value = VK_F10;
  std::wstring name = L"F10";
};
}  // namespace

TEST_F(ScaledDialogs, SettingsOpenScaledAndAnswerAtTheirScaledPlaces) {
  REQUIRE_SCALED_DISPLAY();
  const int dpi = ExpectedDpi();
  int closeType = 1, autoStart = 1;
  CMessage dialog;
  dialog.SelectSettingsLayout(&closeType, &autoStart);
  SIZE size{};
  bool openAfterUnscaledOk = false;
  const INT_PTR result = RunSettings(dialog, [&](CMessage& d) {
    size = WindowSize(d.m_hWnd);
    ShowForALook({d.m_hWnd}, L"settings");
    Release(d.m_hWnd, kSettingsOk);  // where OK is at 96 DPI: only body here
    openAfterUnscaledOk = IsWindowVisible(d.m_hWnd) != 0;
    Click(d.m_hWnd, Scaled(kSettingsAutoStart, dpi));
    Click(d.m_hWnd, Scaled(kSettingsExit, dpi));
    Release(d.m_hWnd, Scaled(kSettingsOk, dpi));
  });
  EXPECT_EQ(size.cx, ScaleToDpi(340, dpi));
  EXPECT_EQ(size.cy, ScaleToDpi(200, dpi));
  EXPECT_TRUE(openAfterUnscaledOk);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(closeType, 2);  // exit directly
  EXPECT_EQ(autoStart, 0);
}

TEST_F(ScaledDialogs, BossKeyOpensScaledWithItsFieldAndClose) {
  REQUIRE_SCALED_DISPLAY();
  CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
  ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
  ShowForALook({dialog.m_hWnd}, L"bosskey");
  ExpectBossKeyAtAndCloseIt(dialog, ExpectedDpi());
}

// Runs on any display: the dialogs are sent the change a move to a monitor
// of another DPI brings, with the rectangle the system would suggest.
TEST_F(ScaledDialogs, ADpiChangeLaysThemOutAgainAtTheSuggestedRectangle) {
  const int dpi = OtherDpi();
  {
    CBosskey dialog(nullptr, BossKeyTarget{owner, &value, &name});
    ASSERT_TRUE(dialog.Create(dialog.m_nIDTemplate, nullptr));
    RECT suggested{40, 30, 40 + ScaleToDpi(355, dpi), 30 + ScaleToDpi(169, dpi)};
    SendMessageW(dialog.m_hWnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(dialog.m_hWnd, &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
    ExpectBossKeyAtAndCloseIt(dialog, dpi);
  }
  int closeType = 1, autoStart = 1;
  CMessage dialog;
  dialog.SelectSettingsLayout(&closeType, &autoStart);
  RECT suggested{50, 60, 50 + ScaleToDpi(340, dpi), 60 + ScaleToDpi(200, dpi)};
  RECT now{};
  const INT_PTR result = RunSettings(dialog, [&](CMessage& d) {
    SendMessageW(d.m_hWnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    GetWindowRect(d.m_hWnd, &now);
    Click(d.m_hWnd, Scaled(kSettingsAutoStart, dpi));
    Release(d.m_hWnd, Scaled(kSettingsOk, dpi));
  });
  EXPECT_EQ(now.left, suggested.left);
  EXPECT_EQ(now.top, suggested.top);
  EXPECT_EQ(now.right, suggested.right);
  EXPECT_EQ(now.bottom, suggested.bottom);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(closeType, 1);
  EXPECT_EQ(autoStart, 0);
}
