// The animation worker's own promise: once Stop returns, its thread is gone
// (the window that owns it may be freed right after).
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <set>

#include "FrameWorker.h"
#include "Wnd.h"

namespace {
std::set<DWORD> ThreadIds() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return ids;
}

// The thread that started since `before`, opened to wait on; null when not exactly one.
HANDLE NewThread(const std::set<DWORD>& before) {
  HANDLE found = nullptr;
  for (DWORD id : ThreadIds()) {
    if (before.count(id)) continue;
    if (found) {
      CloseHandle(found);
      return nullptr;
    }
    found = OpenThread(SYNCHRONIZE, FALSE, id);
  }
  return found;
}
}  // namespace

TEST(FrameWorker, StopReturnsOnlyOnceItsThreadHasEnded) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, CWnd::RegisterWndClass(0, nullptr, nullptr, nullptr), L"", WS_POPUP, 0, 0, 10, 10,
                              nullptr, nullptr));
  const HWND target = window.GetSafeHwnd();
  const auto onTick = [](long) {};
  HANDLE closedGate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Ticking, and waiting at a gate that never opens: both must end with Stop.
  for (HANDLE gate : {static_cast<HANDLE>(nullptr), closedGate}) {
    for (int round = 0; round < 20; ++round) {
      const std::set<DWORD> before = ThreadIds();
      FrameWorker worker;
      ASSERT_TRUE(worker.Start(target, onTick, 1, gate));
      EXPECT_FALSE(worker.Start(target, onTick, 1, gate));  // one worker at a time
      HANDLE thread = nullptr;
      for (int tries = 0; !thread && tries < 100; ++tries) {
        thread = NewThread(before);
        if (!thread) Sleep(5);
      }
      ASSERT_NE(thread, nullptr);
      worker.Stop();
      EXPECT_FALSE(worker.Running());
      EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "round " << round;
      CloseHandle(thread);
    }
  }
  CloseHandle(closedGate);
  window.DestroyWindow();  // frees the ticks still queued
}
