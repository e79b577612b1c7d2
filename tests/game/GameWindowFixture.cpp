/*
 * Sets up the shared fixture for the game window tests. SetUp deletes the settings file, builds
 * and shows a main window and resets the session. It also swaps in a clearing job that blocks on a
 * manual-reset event until the test lets it go, and a report hook that notes when it came. Tests
 * open the game through the main window and drive it with messages. TearDown exits the main
 * window, releases any held jobs, closes the event and restores the browser class.
 */
#include "GameWindowFixture.h"

#include <tlhelp32.h>

#include <atomic>

#include "AppMessages.h"
#include "Deployment.h"
#include "TempFolder.h"
#include "resource.h"

namespace {
// Created in SetUp and closed in TearDown, so the release helpers only work between the two.
HANDLE s_releaseJobs = nullptr;
std::atomic<int> s_jobsRunning{0};

// Counts itself while blocked, so HeldClearJobs tells how many jobs are still waiting.
void HeldClearJob() {
  ++s_jobsRunning;
  WaitForSingleObject(s_releaseJobs, INFINITE);
  --s_jobsRunning;
}
std::atomic<ULONGLONG> s_jobEnded{0};
std::atomic<ULONGLONG> s_reported{0};
}  // namespace

void NoteClearJobEnd() { s_jobEnded = GetTickCount64(); }
void NoteClearReport() { s_reported = GetTickCount64(); }
ULONGLONG ClearJobEndedAt() { return s_jobEnded.load(); }
ULONGLONG ClearReportedAt() { return s_reported.load(); }

RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

void Pump() {
  MSG msg;
  // Capped at 500 messages because animation ticks keep refilling the queue, which could otherwise
  // keep the loop from ending.
  for (int i = 0; i < 500 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  // A count of -1 is never above any target, so ThreadCountSettlingTo returns it at once.
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{sizeof(entry)};
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

int ThreadCountSettlingTo(int count) {
  int now = ThreadCount();
  // Polls at most 100 times 20 ms (about two seconds) and returns the last count even if it is
  // still above the target.
  for (int i = 0; i < 100 && now > count; ++i) {
    Sleep(20);
    now = ThreadCount();
  }
  return now;
}

DWORD HandleCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

void ReleaseHeldClearJobs() {
  SetEvent(s_releaseJobs);
  for (int i = 0; i < 1000 && s_jobsRunning > 0; ++i) Sleep(10);
}
int HeldClearJobs() { return s_jobsRunning.load(); }
// The event is manual-reset and stays signalled after SetEvent, so without this reset later jobs
// would not block.
void HoldClearJobsAgain() { ResetEvent(s_releaseJobs); }

void GameWindow::SetUp() {
  ini = ProgramFolder() + L"static.ini";
  DeleteFileW(ini.c_str());
  s_releaseJobs = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CVurerGame::s_clearJob = &HeldClearJob;
  CVurerGame::s_clearReport = &NoteClearReport;
  s_jobEnded = 0;
  s_reported = 0;
  main = std::make_unique<CMainWnd>(session, 1);  // hidden start: no page area until shown
  ASSERT_NE(main->m_hWnd, nullptr);
  ShowWindow(main->m_hWnd, SW_SHOW);
  opening = GameOpening{L"http://" + std::wstring(deploy::kPortalHost) + L"/game/play/?server=1&client=1", L"S1"};
  session.SetMaximizeGame(false);
  session.SetAccountBound(true);
  session.SetPayUrl(L"");  // a test that starts again keeps its session: none given yet
}

void GameWindow::TearDown() {
  if (main && main->m_hWnd) {
    SendMessageW(main->m_hWnd, WM_COMMAND, ID_TRAY_EXIT, 0);  // closed for real, whatever the close policy
  }
  main.reset();
  SetEvent(s_releaseJobs);
  for (int i = 0; i < 200 && s_jobsRunning > 0; ++i) Sleep(10);
  CloseHandle(s_releaseJobs);
  // The class is static and outlives the fixture, so a test that set it to CLSID_NULL would
  // otherwise affect later tests.
  CVurerGame::s_browserClsid = CLSID_WebBrowser;
  DeleteFileW(ini.c_str());
}

CVurerGame& GameWindow::OpenGame() {
  main->OpenGame(opening);
  EXPECT_NE(main->GameWnd(), nullptr);
  Pump();
  return *main->GameWnd();
}

void GameWindow::Click(GameItem item) {
  const POINT p = Centre(Item(item));
  Move(p);
  SendMessageW(Game(), WM_LBUTTONDOWN, MK_LBUTTON, At(p));
  SendMessageW(Game(), WM_LBUTTONUP, 0, At(p));
}
