#include "FrameWorker.h"

#include "WindowTask.h"

FrameWorker::~FrameWorker() { Stop(); }

bool FrameWorker::Start(HWND target, std::function<void(long tick)> onTick, DWORD periodMs, HANDLE gate) {
  if (m_worker.Started() || !onTick) return false;
  m_pending.store(false);
  // `gate` is not owned: the owner keeps it until Stop has returned.
  return m_worker.Start([this, target, onTick = std::move(onTick), periodMs, gate](const StopRequest& stop) {
    Tick(stop, target, onTick, periodMs, gate);
  });
}

// The worker only ever posts, so joining it cannot deadlock with the UI thread.
void FrameWorker::Stop() { m_worker.Stop(); }

void FrameWorker::Tick(const StopRequest& stop, HWND target, std::function<void(long)> onTick, DWORD periodMs,
                       HANDLE gate) {
  if (gate) {
    HANDLE waits[2] = {stop.Event(), gate};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
  }
  for (long tick = 0;; ++tick) {
    if (!m_pending.exchange(true)) {
      try {
        // onTick is copied into each tick's task; the worker never calls it.
        if (!PostTask(target, [onTick, tick] { onTick(tick); })) return;  // window gone
      } catch (const std::exception&) {
        m_pending.store(false);  // out of memory: this tick is skipped
      }
    }
    if (stop.WaitFor(periodMs)) return;
  }
}
