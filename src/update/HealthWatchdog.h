#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

#include "UniqueHandle.h"
#include "WorkerThread.h"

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
// on that thread (the start's own thread is taken to be stuck), handing it
// what the watch holds. The thread owns everything it touches; the
// destructor stands it down and joins it.
//
// What the hung path needs to let go of (the install's presence) is the
// watch's while it lasts, so it has one owner at any moment: Start takes
// it, and StandDown hands it back unless the hung path took it.
class HealthWatchdog {
 public:
  using Clock = std::function<ULONGLONG()>;
  using OnHung = std::function<void(UniqueHandle held)>;

  HealthWatchdog(ULONGLONG deadlineMs, OnHung onHung, Clock now = &GetTickCount64);
  ~HealthWatchdog() { StandDown(); }
  HealthWatchdog(const HealthWatchdog&) = delete;
  HealthWatchdog& operator=(const HealthWatchdog&) = delete;

  // Starts the watch, holding `held` while it lasts. False when the thread
  // could not be started (nothing is watched, `held` stays the caller's).
  bool Start(UniqueHandle& held);
  bool Start() {
    UniqueHandle nothing;
    return Start(nothing);
  }
  // The first frame: true when it came in time and the watch is over; false
  // when the start was already given up as hung (`onHung` runs or ran). Any
  // thread, the watchdog's own too.
  bool MarkHealthy();
  // Ends the watch: stands the thread down (a hung path under way is
  // waited for) and joins it. What the watch held comes back, unless the
  // hung path took it.
  UniqueHandle StandDown();

  struct Shared;

 private:
  std::shared_ptr<Shared> m_shared;
  WorkerThread m_worker;
};
