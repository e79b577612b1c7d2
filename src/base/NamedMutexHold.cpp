/*
 * Holds a named mutex taken by Wait and releases it on destruction only if it was taken. An empty
 * name gives no mutex.
 */
#include "NamedMutexHold.h"

NamedMutexHold::NamedMutexHold(const std::wstring& name)
    : m_mutex(name.empty() ? nullptr : CreateMutexW(nullptr, FALSE, name.c_str())) {}

NamedMutexHold::~NamedMutexHold() {
  if (m_held) ReleaseMutex(m_mutex.Get());
}

NamedMutexHold::Outcome NamedMutexHold::Wait(DWORD waitMs, HANDLE cancel) {
  if (!m_mutex) return Outcome::kNoMutex;
  if (m_held) return Outcome::kHeld;
  const HANDLE handles[] = {m_mutex.Get(), cancel};
  const DWORD waited = WaitForMultipleObjects(cancel ? 2 : 1, handles, FALSE, waitMs);
  // An abandoned mutex still passes ownership. Any other result, failure included, counts as timed
  // out unless the cancel event fired.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0) {
    m_held = true;
    return Outcome::kHeld;
  }
  return cancel && waited == WAIT_OBJECT_0 + 1 ? Outcome::kCancelled : Outcome::kTimedOut;
}
