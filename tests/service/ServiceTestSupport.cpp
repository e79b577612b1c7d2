/*
 * Helpers that the service tests share: they pick the heartbeat requests out of what the portal
 * recorded, poll a condition until a deadline, and provide a popup window that stands in for the
 * game window, from which a test takes or discards the messages queued for it.
 */
#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include "Deployment.h"
#include "HttpClient.h"
#include "Text.h"
#include "WindowTask.h"

// Keeps the portal's order and matches "c=heartbeat" anywhere in the path, so other portal
// requests are left out.
std::vector<std::wstring> HeartbeatPaths() {
  std::vector<std::wstring> paths;
  for (const std::wstring& path : PortalRequests()) {
    if (path.find(L"c=heartbeat") != std::wstring::npos) paths.push_back(path);
  }
  return paths;
}

// The condition is checked before the deadline, so one already true succeeds even with a zero
// limit, and one that turns true during the last 10 ms sleep is still seen.
bool WaitUntil(const std::function<bool()>& done, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
}

TestGameWnd::TestGameWnd() {
  const std::wstring cls = RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
  CreateEx(0, cls, L"game", WS_POPUP, 100, 50, 1300, 820, nullptr, nullptr);
}

TestGameWnd::~TestGameWnd() {
  if (m_hWnd) DestroyWindow();
}

bool TestGameWnd::TakeMessage(UINT message, MSG* out, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    MSG msg;
    if (PeekMessageW(&msg, m_hWnd, message, message, PM_REMOVE)) {
      if (out) *out = msg;
      return true;
    }
    if (GetTickCount64() >= end) return false;
    // Blocks for at most 10 ms or until input arrives, instead of spinning; the next PeekMessageW
    // also delivers pending sent messages.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void TestGameWnd::Drain() {
  // Queued tasks are released before the loop below empties the queue.
  DropWindowTasks(m_hWnd);  // frees them too
  MSG msg;
  while (PeekMessageW(&msg, m_hWnd, 0, 0, PM_REMOVE)) {
  }
}
