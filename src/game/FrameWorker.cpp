#include "FrameWorker.h"

#include "WindowTask.h"

FrameWorker::~FrameWorker() { Stop(); }

bool FrameWorker::Start(HWND target, std::function<void(long tick)> onTick, DWORD periodMs, HANDLE gate) {
  if (m_thread || !onTick) return false;
  m_target = target;
  m_onTick = std::move(onTick);
  m_period = periodMs;
  m_gate = gate;
  m_pending.store(false);
  m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_stop) return false;
  m_thread = CreateThread(nullptr, 0, &FrameWorker::Run, this, 0, nullptr);
  if (!m_thread) {
    CloseHandle(m_stop);
    m_stop = nullptr;
    return false;
  }
  return true;
}

void FrameWorker::Stop() {
  if (!m_thread) return;
  SetEvent(m_stop);
  // The worker only ever posts, so waiting here cannot deadlock with the UI thread.
  WaitForSingleObject(m_thread, INFINITE);
  CloseHandle(m_thread);
  CloseHandle(m_stop);
  m_thread = nullptr;
  m_stop = nullptr;
}

DWORD WINAPI FrameWorker::Run(LPVOID param) {
  auto* self = static_cast<FrameWorker*>(param);
  if (self->m_gate) {
    HANDLE waits[2] = {self->m_stop, self->m_gate};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return 0;
  }
  for (long tick = 0;; ++tick) {
    if (!self->m_pending.exchange(true)) {
      try {
        if (!PostTask(self->m_target, [onTick = self->m_onTick, tick] { onTick(tick); })) return 0;  // window gone
      } catch (const std::exception&) {
        self->m_pending.store(false);  // out of memory: this tick is skipped
      }
    }
    if (WaitForSingleObject(self->m_stop, self->m_period) != WAIT_TIMEOUT) return 0;
  }
}
