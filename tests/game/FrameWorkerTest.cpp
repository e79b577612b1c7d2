// The animation worker's own promise: once Stop returns, its thread is gone
// (the window that owns it may be freed right after).
#include <gtest/gtest.h>
#include <windows.h>

#include <tlhelp32.h>

#include <set>

#include "FrameWorker.h"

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
  HWND target = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(target, nullptr);
  HANDLE closedGate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Ticking, and waiting at a gate that never opens: both must end with Stop.
  for (HANDLE gate : {static_cast<HANDLE>(nullptr), closedGate}) {
    for (int round = 0; round < 20; ++round) {
      const std::set<DWORD> before = ThreadIds();
      FrameWorker worker;
      ASSERT_TRUE(worker.Start(target, WM_USER, 0, 1, gate));
      EXPECT_FALSE(worker.Start(target, WM_USER, 0, 1, gate));  // one worker at a time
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
  MSG msg;
  while (PeekMessageW(&msg, target, 0, 0, PM_REMOVE)) {
  }
  DestroyWindow(target);
}
