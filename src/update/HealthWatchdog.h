#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

// Who settles a watched start: the first frame's mark or the deadline. Only
// one of them wins, whatever the threads' timing; the loser learns it lost.
class HealthRace {
 public:
  // The first frame came: true when it came before the deadline was taken.
  bool MarkHealthy() { return Settle(kHealthy) || m_state.load() == kHealthy; }
  // The deadline passed: true when no mark came first (the start is hung).
  bool Expire() { return Settle(kExpired); }
  // The watch is given up without a verdict (the process ends by itself).
  bool Cancel() { return Settle(kCancelled) || m_state.load() != kExpired; }

 private:
  enum State { kWaiting, kHealthy, kExpired, kCancelled };
  bool Settle(State to) {
    int expected = kWaiting;
    return m_state.compare_exchange_strong(expected, to);
  }
  std::atomic<int> m_state{kWaiting};
};

// Waits on a thread of its own for the first frame of a start, up to a
// deadline counted from Start(). Without the mark by then it runs `onHung`
// on that thread (the start's own thread is taken to be stuck). The thread
// owns everything it touches; the destructor stands it down and joins it.
class HealthWatchdog {
 public:
  using Clock = std::function<ULONGLONG()>;
  using OnHung = std::function<void()>;

  HealthWatchdog(ULONGLONG deadlineMs, OnHung onHung, Clock now = &GetTickCount64);
  ~HealthWatchdog();
  HealthWatchdog(const HealthWatchdog&) = delete;
  HealthWatchdog& operator=(const HealthWatchdog&) = delete;

  // False when the thread could not be started (nothing is watched).
  bool Start();
  // The first frame: true when it came in time and the watch is over; false
  // when the start was already given up as hung (`onHung` runs or ran).
  bool MarkHealthy();

  struct Shared;

 private:
  std::shared_ptr<Shared> m_shared;
  HANDLE m_thread = nullptr;
};
