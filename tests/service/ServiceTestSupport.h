#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Portal.h"
#include "Wnd.h"

// The heartbeat requests the portal received, by their raw paths, in order.
std::vector<std::wstring> HeartbeatPaths();
// True once `done` holds, checking every 10 ms for at most `limitMs`.
bool WaitUntil(const std::function<bool()>& done, DWORD limitMs = 15000);

// A plain window standing in for the game window: it only receives.
class TestGameWnd : public CWnd {
 public:
  TestGameWnd();
  ~TestGameWnd() override;
  // Removes and returns the first queued `message` for this window, or
  // nothing (checks the queue, sending pending sent messages, until `limitMs`).
  bool TakeMessage(UINT message, MSG* out = nullptr, DWORD limitMs = 0);
  // Drops everything queued for this window.
  void Drain();
};
