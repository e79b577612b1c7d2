#pragma once

#include <windows.h>

#include "UniqueHandle.h"

// The request threads of this process whose callers gave up on them and
// that have not ended yet. A thread blocked in a call that nothing can end
// holds its stack and its connection until the server lets go; callers
// that poll would otherwise leave one behind at every poll. The bound holds
// for the whole process: the client and the plugin library each carry this
// code, and both count against one process-wide set of places.
inline constexpr long kMaxStuckRequests = 4;

// True while fewer than kMaxStuckRequests threads are stuck.
bool RoomForAnotherRequest();

// One place of the set, held by one request thread its caller gave up on.
class StuckRequestPlace {
 public:
  StuckRequestPlace() = default;
  ~StuckRequestPlace() { Free(); }
  StuckRequestPlace(const StuckRequestPlace&) = delete;
  StuckRequestPlace& operator=(const StuckRequestPlace&) = delete;

  // Takes a free place; false when none is left (the thread is then left
  // behind without one, which only requests already in flight when the
  // last place went can be).
  bool Take();
  // Gives the place back, if one is held.
  void Free();

 private:
  // This place's own handle of the process-wide set's semaphore.
  UniqueHandle m_places;
};
