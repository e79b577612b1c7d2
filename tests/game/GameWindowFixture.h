#pragma once

// The game window opened by the main window in this process, driven with
// real messages, and the helpers its tests share.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "ClientSession.h"
#include "GameWindowSeam.h"
#include "GdiplusTest.h"
#include "MainWnd.h"
#include "VurerGame.h"

inline LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }
inline POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
RECT WindowRect(HWND hwnd);

// Runs what is queued now; animation ticks keep coming, so this is bounded.
void Pump();
// Pumps (every 20 ms) until `done` holds, for at most `limitMs`.
template <typename Done>
bool PumpUntil(Done done, DWORD limitMs = 15000) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    Pump();
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}

// The threads and handles of this process.
int ThreadCount();
DWORD HandleCount();
// Waits until no more than `count` threads are left (a finished thread
// leaves the list a moment later) and returns how many there are.
int ThreadCountSettlingTo(int count);

// Clearing jobs that hold on until the test lets them go.
void ReleaseHeldClearJobs();
// A clearing job that only notes its end, a report that notes when it came,
// and those times (GetTickCount64; 0 before).
void NoteClearJobEnd();
void NoteClearReport();
ULONGLONG ClearJobEndedAt();
ULONGLONG ClearReportedAt();
int HeldClearJobs();
void HoldClearJobsAgain();

class GameWindow : public GdiplusOleTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  CVurerGame& OpenGame();
  HWND Game() const { return GameWindowHandle(main->GameWnd()); }
  RECT Item(GameItem item) const { return main->GameWnd()->ItemButton(item).rect; }
  void Move(POINT p) { SendMessageW(Game(), WM_MOUSEMOVE, 0, At(p)); }
  void Click(GameItem item);

  std::wstring ini;
  // The application's part: what the windows share, outliving them.
  ClientSession session;
  std::unique_ptr<CMainWnd> main;
  // What OpenGame asks for, as the page area would.
  GameOpening opening;
};
