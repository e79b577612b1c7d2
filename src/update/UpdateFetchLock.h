#pragma once

#include <windows.h>

#include <string>

#include "NamedMutexHold.h"

// Two clients of one install never fetch into its update\ folder at once:
// each holds this lock, one per install, from the check of what is staged
// to the staged files' last rename. The second waits, then finds the
// first's work staged and fetches nothing.
class UpdateFetchLock {
 public:
  explicit UpdateFetchLock(const std::wstring& installDir);

  enum class Wait { kHeld, kCancelled, kTimedOut };
  // Waits at most `waitMs` for the lock, and ends early when `cancel` (may
  // be null) is set. Without a lock object at all it counts as held.
  Wait Acquire(HANDLE cancel, DWORD waitMs);

 private:
  NamedMutexHold m_hold;
};
