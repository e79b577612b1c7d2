#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "WorkerThread.h"

// The customer-service heartbeat: one GET of a fixed URL at once and then
// every interval, on a thread of its own, for as long as each answer
// contains "1". An answer without "1" or a failed request ends it.
//
// Once ended for good (the VIP window closed) it never starts again.
// Stop and the destructor signal the thread and join it, so nothing it
// uses outlives it; the signal cancels a request in flight, so the join
// never waits on the network. Its owner's thread alone calls it. Each request is bounded by the time-out as a
// whole, its answer by kMaxAnswerBytes, and it follows no redirect to
// another origin.
//
// The time-out is generous: a single failure ends customer service for the
// rest of the game, so a slow network must not count as one. It stays
// within the interval: one request never lasts longer than the pause
// between two.
class CHeartbeat {
 public:
  static constexpr DWORD kDefaultIntervalMs = 60000;
  static constexpr DWORD kDefaultTimeoutMs = 30000;
  static constexpr size_t kMaxAnswerBytes = 64 * 1024;
  static_assert(kDefaultTimeoutMs <= kDefaultIntervalMs, "a request may not outlast the pause between requests");

  CHeartbeat() = default;
  ~CHeartbeat() { Stop(); }
  CHeartbeat(const CHeartbeat&) = delete;
  CHeartbeat& operator=(const CHeartbeat&) = delete;

  // For the next Start: the pause between requests, and the time-out of each.
  void SetInterval(DWORD milliseconds) { m_intervalMs = milliseconds; }
  void SetTimeout(DWORD milliseconds) { m_timeoutMs = milliseconds; }

  // Replaces any running heartbeat with one for `url`; false (nothing
  // started) after EndForGood or when no thread could be made.
  bool Start(const std::wstring& url);
  // Stops the running heartbeat, if any, and waits for its thread.
  void Stop();
  // Stops it and keeps it from ever starting again.
  void EndForGood();

  // True while a heartbeat thread is still sending.
  bool Running() const { return m_worker.Busy(); }
  bool Ended() const { return !m_keepAlive; }

 private:
  static void Loop(const StopRequest& stop, const std::wstring& url, DWORD intervalMs, DWORD timeoutMs);

  bool m_keepAlive = true;
  DWORD m_intervalMs = kDefaultIntervalMs;
  DWORD m_timeoutMs = kDefaultTimeoutMs;
  WorkerThread m_worker;
};
