#include "HealthWatchdog.h"

#include <utility>

struct HealthWatchdog::Shared {
  ULONGLONG deadlineMs = 0;
  ULONGLONG startTick = 0;
  OnHung onHung;
  Clock now;
  HealthRace race;
  // Set by the mark and by the stand-down; made before the thread starts,
  // so a mark from any thread finds it.
  UniqueHandle settled;
  // What the watch holds: moved out only by the winner of the race.
  UniqueHandle held;
};

namespace {
// The clock is read again after every wake-up, so a wait that returns early
// (or a clock that jumps) never counts as the deadline by itself.
void Watch(HealthWatchdog::Shared& shared, const StopRequest& stop) {
  HANDLE wakes[2] = {shared.settled.Get(), stop.Event()};
  for (;;) {
    const ULONGLONG elapsed = shared.now() - shared.startTick;
    if (elapsed >= shared.deadlineMs) {
      if (shared.race.Expire()) shared.onHung(std::move(shared.held));
      return;
    }
    const ULONGLONG left = shared.deadlineMs - elapsed;
    const DWORD slice = left < INFINITE - 1 ? static_cast<DWORD>(left) : INFINITE - 1;
    if (WaitForMultipleObjects(2, wakes, FALSE, slice) != WAIT_TIMEOUT) return;
  }
}
}  // namespace

HealthWatchdog::HealthWatchdog(ULONGLONG deadlineMs, OnHung onHung, Clock now)
    : m_shared(std::make_shared<Shared>()) {
  m_shared->deadlineMs = deadlineMs;
  m_shared->onHung = std::move(onHung);
  m_shared->now = std::move(now);
}

bool HealthWatchdog::Start(UniqueHandle& held) {
  if (m_worker.Started()) return true;
  m_shared->settled.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!m_shared->settled) return false;
  m_shared->startTick = m_shared->now();
  m_shared->held = std::move(held);
  if (m_worker.Start([shared = m_shared](const StopRequest& stop) { Watch(*shared, stop); })) return true;
  held = std::move(m_shared->held);
  return false;
}

// Through the race and the event made before the thread: the thread may
// already be deciding while Start has yet to return.
bool HealthWatchdog::MarkHealthy() {
  if (!m_shared->race.MarkHealthy()) return false;
  if (m_shared->settled) SetEvent(m_shared->settled.Get());
  return true;
}

UniqueHandle HealthWatchdog::StandDown() {
  if (m_shared->race.Cancel() && m_shared->settled) SetEvent(m_shared->settled.Get());
  // When the start was given up, `onHung` is under way and is waited for.
  m_worker.Stop();
  return std::move(m_shared->held);  // empty when the hung path took it
}
