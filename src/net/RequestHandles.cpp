/*
 * Guards the three handle slots of one request with an SRW lock. The request's thread stores and
 * reads handles through Keep and Get, while GiveUp empties every slot at once and closes the
 * handles outside the lock.
 */
#include "RequestHandles.h"

namespace {
class Exclusive {
 public:
  explicit Exclusive(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
  ~Exclusive() { ReleaseSRWLockExclusive(&m_lock); }
  Exclusive(const Exclusive&) = delete;
  Exclusive& operator=(const Exclusive&) = delete;

 private:
  SRWLOCK& m_lock;
};
}  // namespace

RequestHandles::~RequestHandles() {
  for (HINTERNET& handle : m_handles) {
    if (handle) InternetCloseHandle(handle);
    handle = nullptr;
  }
}

HINTERNET RequestHandles::Keep(Slot slot, HINTERNET handle) {
  if (!handle) return nullptr;
  {
    Exclusive hold(m_lock);
    if (!m_givenUp) {
      m_handles[slot] = handle;
      return handle;
    }
  }
  // Already given up: no slot will hold the new handle, so it is closed here, outside the lock.
  InternetCloseHandle(handle);
  return nullptr;
}

HINTERNET RequestHandles::Get(Slot slot) {
  Exclusive hold(m_lock);
  return m_givenUp ? nullptr : m_handles[slot];
}

void RequestHandles::Close(Slot slot) {
  HINTERNET handle = nullptr;
  {
    Exclusive hold(m_lock);
    handle = m_handles[slot];
    m_handles[slot] = nullptr;
  }
  if (handle) InternetCloseHandle(handle);
}

void RequestHandles::Finish() {
  Exclusive hold(m_lock);
  m_finished = true;
  m_place.Free();
}

bool RequestHandles::GiveUp() {
  HINTERNET open[kSlotCount] = {};
  bool placed = true;
  {
    Exclusive hold(m_lock);
    // A second call, or one after the thread has finished, returns true without taking a place.
    if (m_givenUp || m_finished) return true;
    m_givenUp = true;
    placed = m_place.Take();
    for (int slot = 0; slot < kSlotCount; ++slot) {
      open[slot] = m_handles[slot];
      m_handles[slot] = nullptr;
    }
  }
  // Closed outside the lock: a close may wait for the blocked call's socket.
  for (int slot = kSlotCount; slot-- > 0;) {
    // The slots are closed from kRequest (2) down to kSession (0), so a request closes before its
    // connection and session.
    if (open[slot]) InternetCloseHandle(open[slot]);
  }
  return placed;
}

bool RequestHandles::GivenUp() {
  Exclusive hold(m_lock);
  return m_givenUp;
}
