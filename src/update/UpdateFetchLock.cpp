#include "UpdateFetchLock.h"

#include "InstanceGuard.h"

UpdateFetchLock::UpdateFetchLock(const std::wstring& installDir)
    : m_hold(L"Local\\qe-update-" + InstallTag(installDir)) {}

// Abandoned counts as held: the other client ended while fetching; its
// ".part" files are deleted by the next fetch, and nothing half-done has a
// staged name.
UpdateFetchLock::Wait UpdateFetchLock::Acquire(HANDLE cancel, DWORD waitMs) {
  switch (m_hold.Wait(waitMs, cancel)) {
    case NamedMutexHold::Outcome::kHeld:
    case NamedMutexHold::Outcome::kNoMutex:  // no lock to be had: fetching alone is the old way, not a loss
      return Wait::kHeld;
    case NamedMutexHold::Outcome::kCancelled:
      return Wait::kCancelled;
    case NamedMutexHold::Outcome::kTimedOut:
      break;
  }
  return Wait::kTimedOut;
}
