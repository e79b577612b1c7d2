// Two clients of one install, as a player running a second account beside
// the first: both open and keep answering, each saves its own choice and
// the file keeps both, one ends and the other runs on; one boss key hides
// and shows both, and moves to the other client when its holder ends.
// Everything is seen from outside, as another program sees it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "ClientRun.h"
#include "RunningClient.h"
#include "TempFolder.h"
#include "Text.h"
#include "WindowProbe.h"

namespace {
constexpr wchar_t kTitle[] = L"ZanduSablor";
constexpr UINT kTraySettings = 40010;
constexpr UINT kTrayExit = 40007;
constexpr DWORD kLongestWaitMs = 1000;
const POINT kExitChoice{48, 73};
const POINT kStartAtBootBox{48, 143};
const POINT kSettingsOk{175, 177};

// A visible dialog of `processId`; null on time-out.
HWND WaitForDialog(DWORD processId) {
  HWND found = nullptr;
  WaitUntil([&] {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w && !found;
         w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if (owner == processId && IsWindowVisible(w)) found = w;
    }
    return found != nullptr;
  });
  return found;
}

void PressIn(HWND dialog, POINT p) {
  PostMessageW(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

// Opens the settings dialog of the client whose main window is `window`,
// clicks `choice` in it and saves with OK.
void SaveChoiceInSettings(HWND window, POINT choice) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  PostMessageW(window, WM_COMMAND, kTraySettings, 0);
  HWND dialog = WaitForDialog(processId);
  ASSERT_NE(dialog, nullptr) << "no settings dialog";
  PressIn(dialog, choice);
  PressIn(dialog, kSettingsOk);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000)) << "the dialog stays";
}

DWORD ExitThroughTray(const StartedProgram& client, HWND window) {
  PostMessageW(window, WM_COMMAND, kTrayExit, 0);
  DWORD code = 12345;
  EXPECT_TRUE(client.WaitForExit(code));
  return code;
}

bool Answers(HWND window) {
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer) != 0;
}

// The boss key pressed on the keyboard, as the system delivers it to
// whichever program registered it.
void PressKey(WORD key) {
  INPUT input[2]{};
  input[0].type = INPUT_KEYBOARD;
  input[0].ki.wVk = key;
  input[1] = input[0];
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

// Whether `window` has its tray icon (the client's id 5): only an icon that
// is there can be changed.
bool HasTrayIcon(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = window;
  data.uID = 5;
  data.uFlags = NIF_TIP;
  lstrcpynW(data.szTip, kTitle, ARRAYSIZE(data.szTip));
  return Shell_NotifyIconW(NIM_MODIFY, &data) != 0;
}

// A double click on the tray icon of the client whose main window is `window`.
void DoubleClickTray(HWND window) { PostMessageW(window, WM_USER + 100, 5, WM_LBUTTONDBLCLK); }

std::string Log() { return ReadFileBytes(InstallFolder() + L"logs\\qe.log"); }

class TwoClients : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveInstall();
    const std::wstring downloaded = m_downloads / L"12345_678.exe";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), downloaded.c_str(), FALSE));
    const ProgramRun install = RunProgram(downloaded, L"/s");
    ASSERT_TRUE(install.finished);
    ASSERT_EQ(install.exitCode, 0u);
  }
  void TearDown() override {
    ExitRunningClients();
    RemoveInstall();
  }

  std::wstring Ini() const { return InstallFolder() + L"static.ini"; }
  std::wstring Installed() const { return InstallFolder() + L"qe.exe"; }

  TempFolder m_downloads;
};
}  // namespace

TEST_F(TwoClients, BothOpenAndAnswerEachKeepsItsChoiceAndOneRunsOnWhenTheOtherEnds) {
  StartedProgram first(Installed(), L"");
  HWND firstWindow = first.WaitForWindow(kTitle);
  ASSERT_NE(firstWindow, nullptr) << "the first start shows no main window";
  StartedProgram second(Installed(), L"");
  HWND secondWindow = second.WaitForWindow(kTitle);
  ASSERT_NE(secondWindow, nullptr) << "the second start shows no main window";
  EXPECT_NE(firstWindow, secondWindow);
  EXPECT_EQ(CountProcessesNamed(L"qe.exe"), 2);
  EXPECT_TRUE(FileExists(InstallFolder() + L"qe.lock"));

  // One tray icon each, each bringing back its own client only.
  EXPECT_TRUE(WaitUntil([&] { return HasTrayIcon(firstWindow) && HasTrayIcon(secondWindow); }))
      << "a client has no tray icon";
  ShowWindow(firstWindow, SW_HIDE);
  ShowWindow(secondWindow, SW_HIDE);
  DoubleClickTray(secondWindow);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(secondWindow) != 0; }, 10000));
  Sleep(500);
  EXPECT_FALSE(IsWindowVisible(firstWindow)) << "the second client's tray icon showed the first";
  DoubleClickTray(firstWindow);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(firstWindow) != 0; }, 10000));

  WindowProbe firstProbe(first.Id());
  WindowProbe secondProbe(second.Id());
  firstProbe.Phase("together");
  secondProbe.Phase("together");
  // The first leaves the tray as its close choice and unticks start at boot;
  // the second, whose dialog shows what the first saved, chooses to exit.
  // (The file is written right after the dialog closes.)
  auto saved = [&](const wchar_t* closeType, const wchar_t* autoStart) {
    return WaitUntil([&] {
      return IniValue(Ini(), L"qe", L"CloseType") == closeType && IniValue(Ini(), L"qe", L"AutoStart") == autoStart;
    }, 5000);
  };
  SaveChoiceInSettings(firstWindow, kStartAtBootBox);
  EXPECT_TRUE(saved(L"1", L"0")) << WideToUtf8(IniValue(Ini(), L"qe", L"CloseType") + L" " +
                                               IniValue(Ini(), L"qe", L"AutoStart"));
  SaveChoiceInSettings(secondWindow, kExitChoice);
  EXPECT_TRUE(saved(L"2", L"0")) << "the second client saved a choice it did not make: "
                                 << WideToUtf8(IniValue(Ini(), L"qe", L"CloseType") + L" " +
                                               IniValue(Ini(), L"qe", L"AutoStart"));

  EXPECT_EQ(ExitThroughTray(first, firstWindow), 0u);
  firstProbe.Phase("");
  secondProbe.Phase("alone");
  Sleep(1000);
  EXPECT_TRUE(IsWindow(secondWindow) && IsWindowVisible(secondWindow)) << "the second client went with the first";
  EXPECT_TRUE(Answers(secondWindow));
  EXPECT_TRUE(FileExists(InstallFolder() + L"qe.lock")) << "the lock file went while a client runs";
  // What both saved, after the first's exit.
  EXPECT_EQ(IniValue(Ini(), L"qe", L"CloseType"), L"2");
  EXPECT_EQ(IniValue(Ini(), L"qe", L"AutoStart"), L"0");
  secondProbe.Phase("");

  for (const auto& [phase, longest] : firstProbe.LongestWaits()) {
    EXPECT_LT(longest, kLongestWaitMs) << "the first client did not answer while " << phase;
  }
  for (const auto& [phase, longest] : secondProbe.LongestWaits()) {
    EXPECT_LT(longest, kLongestWaitMs) << "the second client did not answer while " << phase;
  }
  EXPECT_EQ(ExitThroughTray(second, secondWindow), 0u);
  EXPECT_EQ(IniValue(Ini(), L"qe", L"CloseType"), L"2");
  EXPECT_EQ(IniValue(Ini(), L"qe", L"AutoStart"), L"0");
  EXPECT_FALSE(FileExists(InstallFolder() + L"qe.lock")) << "the last client left its lock file";
}

TEST_F(TwoClients, OneBossKeyHidesAndShowsBothAndMovesWhenItsHolderEnds) {
  // F10, the key of a new install.
  StartedProgram first(Installed(), L"");
  HWND firstWindow = first.WaitForWindow(kTitle);
  ASSERT_NE(firstWindow, nullptr);
  StartedProgram second(Installed(), L"");
  HWND secondWindow = second.WaitForWindow(kTitle);
  ASSERT_NE(secondWindow, nullptr);
  // The first holds the key; the second could not register it and says so
  // only in the log, never to the player.
  EXPECT_FALSE(RegisterHotKey(nullptr, 1, 0, VK_F10)) << "nobody holds the boss key";
  EXPECT_TRUE(WaitUntil([] { return Log().find("boss key: F10 is held by another client") != std::string::npos; }))
      << Log();
  EXPECT_EQ(WaitForDialog(second.Id()), nullptr) << "the second client told the player";

  auto visible = [](HWND w) { return IsWindowVisible(w) != 0; };
  PressKey(VK_F10);
  EXPECT_TRUE(WaitUntil([&] { return !visible(firstWindow) && !visible(secondWindow); }, 10000))
      << "one press did not hide both";
  PressKey(VK_F10);
  EXPECT_TRUE(WaitUntil([&] { return visible(firstWindow) && visible(secondWindow); }, 10000))
      << "the next press did not show both";

  // The holder ends: the other client takes the key, and it works there.
  EXPECT_EQ(ExitThroughTray(first, firstWindow), 0u);
  EXPECT_TRUE(WaitUntil([] { return Log().find("boss key: F10 taken over") != std::string::npos; }, 15000)) << Log();
  EXPECT_FALSE(RegisterHotKey(nullptr, 1, 0, VK_F10)) << "the key was left to nobody";
  PressKey(VK_F10);
  EXPECT_TRUE(WaitUntil([&] { return !visible(secondWindow); }, 10000)) << "the key does nothing for the other client";
  PressKey(VK_F10);
  EXPECT_TRUE(WaitUntil([&] { return visible(secondWindow); }, 10000));
  EXPECT_EQ(ExitThroughTray(second, secondWindow), 0u);
}

// A start that comes while another start's update step holds the install
// waits for it; when that step put a new qe.exe in place, the waiting start
// starts the new one instead of running the old file beside it.
TEST_F(TwoClients, StartDuringAnUpdateStepWaitsAndRunsTheUpdatedVersion) {
  const std::wstring lock = InstallFolder() + L"qe.lock";
  // Held as the update step holds it: no sharing at all.
  HANDLE claim = CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(claim, INVALID_HANDLE_VALUE);
  StartedProgram waiting(Installed(), L"");
  ASSERT_TRUE(waiting.Started());
  Sleep(2000);
  EXPECT_EQ(FindWindowW(nullptr, kTitle), nullptr) << "a client opened while the install was claimed";
  // What an apply does: the running file keeps its place as qe.old.exe.
  ASSERT_TRUE(MoveFileW(Installed().c_str(), (InstallFolder() + L"qe.old.exe").c_str()));
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe_next.exe").c_str(), Installed().c_str(), FALSE));
  CloseHandle(claim);

  DWORD code = 12345;
  ASSERT_TRUE(waiting.WaitForExit(code, 30000)) << "the waiting start did not end";
  EXPECT_EQ(code, 0u);
  HWND window = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (window = FindWindowW(nullptr, kTitle)) != nullptr && IsWindowVisible(window); }))
      << "the updated version did not open";
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  EXPECT_NE(processId, waiting.Id());
  EXPECT_NE(Log().find("exit: handed over to the installed qe.exe"), std::string::npos) << Log();
}
