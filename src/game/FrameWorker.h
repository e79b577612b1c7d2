#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

#include "WorkerThread.h"

// A worker thread that keeps time for an animation and nothing else: every
// `periodMs` it posts a task to a window (PostTask) that calls `onTick`
// with the tick 0, 1, 2, ..., and the window draws the frame on its own
// thread. So no GDI+ object or window state is ever shared with the worker.
//
// With a gate, the first tick waits until the gate event is signalled (the
// window being visible); the waiting happens here, never on the UI thread.
// Stop() wakes the worker and joins it; the destructor does the same, so a
// window holding FrameWorker members cannot be freed under a running worker.
class FrameWorker {
 public:
  FrameWorker() = default;
  ~FrameWorker();
  FrameWorker(const FrameWorker&) = delete;
  FrameWorker& operator=(const FrameWorker&) = delete;

  // False when a worker already runs or the thread could not be started.
  bool Start(HWND target, std::function<void(long tick)> onTick, DWORD periodMs, HANDLE gate = nullptr);
  void Stop();
  bool Running() const { return m_worker.Started(); }
  // The window has drawn the last tick: the next may be posted. Until then
  // ticks are skipped, so that a slow window never has a growing queue.
  void TickTaken() { m_pending.store(false); }

 private:
  void Tick(const StopRequest& stop, HWND target, std::function<void(long)> onTick, DWORD periodMs, HANDLE gate);

  std::atomic<bool> m_pending{false};
  WorkerThread m_worker;  // last: stopped before the members it reads go
};
