#pragma once

#include <windows.h>

#include <atomic>

// A worker thread that keeps time for an animation and nothing else: it
// posts `message` (wParam = `kind`, lParam = tick 0, 1, 2, ...) to a window
// every `periodMs`, and the window draws the frame on its own thread. So
// no GDI+ object or window state is ever shared with the worker.
//
// With a gate, the first tick waits until the gate event is signalled (the
// window being visible); the waiting happens here, never on the UI thread.
// Stop() wakes the worker, joins it and closes its handles; the destructor
// does the same, so a window holding FrameWorker members cannot be freed
// under a running worker.
class FrameWorker {
 public:
  FrameWorker() = default;
  ~FrameWorker();
  FrameWorker(const FrameWorker&) = delete;
  FrameWorker& operator=(const FrameWorker&) = delete;

  // False when a worker already runs or the thread could not be started.
  bool Start(HWND target, UINT message, WPARAM kind, DWORD periodMs, HANDLE gate = nullptr);
  void Stop();
  bool Running() const { return m_thread != nullptr; }
  // The window has drawn the last tick: the next may be posted. Until then
  // ticks are skipped, so that a slow window never has a growing queue.
  void TickTaken() { m_pending.store(false); }

 private:
  static DWORD WINAPI Run(LPVOID self);

  HWND m_target = nullptr;
  UINT m_message = 0;
  WPARAM m_kind = 0;
  DWORD m_period = 0;
  HANDLE m_gate = nullptr;  // not owned: the owner keeps it until Stop has returned
  HANDLE m_stop = nullptr;
  HANDLE m_thread = nullptr;
  std::atomic<bool> m_pending{false};
};
