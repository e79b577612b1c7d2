#include "HealthWatchdog.h"

#include <utility>

struct HealthWatchdog::Shared {
  ULONGLONG deadlineMs = 0;
  ULONGLONG startTick = 0;
  OnHung onHung;
  Clock now;
  HealthRace race;
  HANDLE settled = nullptr;  // set by the mark and by the stand-down
  ~Shared() {
    if (settled) CloseHandle(settled);
  }
};

namespace {
// The clock is read again after every wake-up, so a wait that returns early
// (or a clock that jumps) never counts as the deadline by itself.
DWORD WINAPI Watch(void* parameter) {
  const std::unique_ptr<std::shared_ptr<HealthWatchdog::Shared>> held(
      static_cast<std::shared_ptr<HealthWatchdog::Shared>*>(parameter));
  HealthWatchdog::Shared& shared = **held;
  for (;;) {
    const ULONGLONG elapsed = shared.now() - shared.startTick;
    if (elapsed >= shared.deadlineMs) {
      if (shared.race.Expire()) shared.onHung();
      return 0;
    }
    const ULONGLONG left = shared.deadlineMs - elapsed;
    const DWORD slice = left < INFINITE - 1 ? static_cast<DWORD>(left) : INFINITE - 1;
    if (WaitForSingleObject(shared.settled, slice) == WAIT_OBJECT_0) return 0;
  }
}
}  // namespace

HealthWatchdog::HealthWatchdog(ULONGLONG deadlineMs, OnHung onHung, Clock now)
    : m_shared(std::make_shared<Shared>()) {
  m_shared->deadlineMs = deadlineMs;
  m_shared->onHung = std::move(onHung);
  m_shared->now = std::move(now);
}

HealthWatchdog::~HealthWatchdog() {
  if (!m_thread) return;
  if (m_shared->race.Cancel()) SetEvent(m_shared->settled);
  // When the start was given up, `onHung` is under way and is waited for.
  WaitForSingleObject(m_thread, INFINITE);
  CloseHandle(m_thread);
}

bool HealthWatchdog::Start() {
  if (m_thread) return true;
  m_shared->settled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_shared->settled) return false;
  m_shared->startTick = m_shared->now();
  auto* owned = new std::shared_ptr<Shared>(m_shared);
  m_thread = CreateThread(nullptr, 0, &Watch, owned, 0, nullptr);
  if (!m_thread) delete owned;
  return m_thread != nullptr;
}

// Through the race even before the thread is known: it may already be
// deciding while CreateThread has yet to return its handle.
bool HealthWatchdog::MarkHealthy() {
  if (!m_shared->race.MarkHealthy()) return false;
  if (m_shared->settled) SetEvent(m_shared->settled);
  return true;
}
