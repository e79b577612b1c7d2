#include "UpdateFetchLock.h"

#include "InstanceGuard.h"

UpdateFetchLock::UpdateFetchLock(const std::wstring& installDir)
    : m_mutex(CreateMutexW(nullptr, FALSE, (L"Local\\qe-update-" + InstallTag(installDir)).c_str())) {}

UpdateFetchLock::~UpdateFetchLock() {
  if (m_held) ReleaseMutex(m_mutex.Get());
}

UpdateFetchLock::Wait UpdateFetchLock::Acquire(HANDLE cancel, DWORD waitMs) {
  if (!m_mutex) return Wait::kHeld;  // no lock to be had: fetching alone is the old way, not a loss
  const HANDLE handles[] = {m_mutex.Get(), cancel};
  const DWORD waited = WaitForMultipleObjects(cancel ? 2 : 1, handles, FALSE, waitMs);
  // Abandoned: the other client ended while fetching; its ".part" files are
  // deleted by the next fetch, and nothing half-done has a staged name.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) {
    m_held = true;
    return Wait::kHeld;
  }
  return waited == WAIT_OBJECT_0 + 1 ? Wait::kCancelled : Wait::kTimedOut;
}
