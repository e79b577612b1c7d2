#pragma once

#include <windows.h>

#include <string>

#include "UniqueHandle.h"

// A mutex shared by name between the processes that use the name, held from
// a successful Wait until this object ends. A mutex whose holder ended
// without releasing it (abandoned) counts as held: every user writes its
// files whole, so the one who died left nothing half-done.
class NamedMutexHold {
 public:
  // Opens, or creates, the mutex named `name`; an empty name opens none.
  // Nothing is waited for yet.
  explicit NamedMutexHold(const std::wstring& name);
  ~NamedMutexHold();
  NamedMutexHold(const NamedMutexHold&) = delete;
  NamedMutexHold& operator=(const NamedMutexHold&) = delete;

  enum class Outcome { kHeld, kCancelled, kTimedOut, kNoMutex };
  // Waits at most `waitMs` for the mutex, and ends early when `cancel` (may
  // be null) is set. kNoMutex when none could be opened: the caller decides
  // whether to go on alone.
  Outcome Wait(DWORD waitMs, HANDLE cancel = nullptr);
  bool Held() const { return m_held; }

 private:
  UniqueHandle m_mutex;
  bool m_held = false;
};
