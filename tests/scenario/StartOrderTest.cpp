// The installed client started every way a player's system starts it: the
// shortcut (no switch), at boot ("-hh"), by the installer ("ns"), with a
// count of minutes, and delayed. Each start puts its face up (a hidden one
// draws it) before it starts OLE, which only the browsers need; the client's
// log, written as each step happens, tells the order.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "LogEvents.h"
#include "TempFolder.h"

namespace {
constexpr wchar_t kTitle[] = L"ZanduSablor";
constexpr UINT kTrayExit = 40007;

// Index of the start line of a run with these switches; -1 when none.
int FindStart(const std::vector<std::string>& events, const std::string& switches) {
  for (int i = 0; i < static_cast<int>(events.size()); ++i) {
    if (events[i].rfind("start: version ", 0) == 0 &&
        events[i].find(", switches \"" + switches + "\",") != std::string::npos)
      return i;
  }
  return -1;
}

class StartOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveInstall();
    const std::wstring downloaded = downloads / L"12345_678.exe";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), downloaded.c_str(), FALSE));
    const ProgramRun install = RunProgram(downloaded, L"/s");
    ASSERT_TRUE(install.finished);
    ASSERT_EQ(install.exitCode, 0u);
    ASSERT_TRUE(FileExists(InstallFolder() + L"qe.exe"));
  }
  void TearDown() override { RemoveInstall(); }

  TempFolder downloads;
};
}  // namespace

TEST_F(StartOrder, EveryStartShowsItsFaceBeforeItStartsOle) {
  struct Case {
    const wchar_t* arguments;
    const char* switches;  // as the start logs them
    bool hidden;
  };
  const Case cases[] = {
      {L"", "", false},          // the shortcut's start, every day's
      {L"-hh", "-hh", true},     // at boot, into the tray
      {L"ns", "ns", false},      // started by the installer
      {L"5", "5", false},        // a count of minutes matters only to an installing run
      {L"-hh 0", "-hh", true},   // a delayed start, here by no minutes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "qe.exe " << std::string(c.arguments, c.arguments + wcslen(c.arguments)));
    ASSERT_TRUE(RemovePath(InstallFolder() + L"logs"));
    {
      StartedProgram client(InstallFolder() + L"qe.exe", c.arguments);
      ASSERT_TRUE(client.Started());
      // A visible start is looked for once shown, a hidden one once made.
      HWND window = client.WaitForWindow(kTitle, 30000, !c.hidden);
      ASSERT_NE(window, nullptr) << "no main window";
      if (c.hidden) {
        EXPECT_FALSE(IsWindowVisible(window));
      }
      PostMessageW(window, WM_COMMAND, kTrayExit, 0);
      DWORD code = 12345;
      ASSERT_TRUE(client.WaitForExit(code));
      EXPECT_EQ(code, 0u);
    }
    const std::string log = ReadFileBytes(InstallFolder() + L"logs\\qe.log");
    const std::vector<std::string> events = LogEvents(log);
    const int start = FindStart(events, c.switches);
    ASSERT_GE(start, 0) << log;
    const char* faceEvent = c.hidden ? "start: main window drawn, hidden" : "start: main window shown";
    const int face = FindEvent(events, faceEvent, start);
    const int ole = FindEvent(events, "start: OLE started", start);
    ASSERT_GE(face, 0) << log;
    ASSERT_GE(ole, 0) << log;
    EXPECT_LT(face, ole) << "OLE was started before the face\n" << log;
    EXPECT_EQ(FindEvent(events, "start: OLE started", ole + 1), -1) << "OLE started twice\n" << log;
  }
}
