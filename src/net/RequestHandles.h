#pragma once

#include <windows.h>
#include <wininet.h>

#include "StuckRequests.h"

// The WinINet handles of one request, shared by the request's thread and
// the caller waiting for it. The thread opens and uses them; when the
// caller gives up it closes those still open, which on Windows ends a call
// blocked on them (under Wine the call may go on until the server lets
// go). Whoever takes a handle out of its slot closes it, under the lock, so
// each handle is closed exactly once; after the caller has given up the
// thread gets no handle back and opens no new one.
class RequestHandles {
 public:
  enum Slot { kSession, kConnection, kRequest, kSlotCount };

  RequestHandles() = default;
  ~RequestHandles();
  RequestHandles(const RequestHandles&) = delete;
  RequestHandles& operator=(const RequestHandles&) = delete;

  // Thread: keeps a newly opened handle in `slot` and returns it; once the
  // caller has given up, closes it at once and returns null.
  HINTERNET Keep(Slot slot, HINTERNET handle);
  // Thread: the handle in `slot`, null once the caller has given up.
  HINTERNET Get(Slot slot);
  // Thread: done with `slot`; closes its handle unless the caller did.
  void Close(Slot slot);
  // Thread: the request is over; a place taken for it is given back.
  void Finish();

  // Caller: gives up. Unless the thread has finished, the request counts as
  // stuck (it takes a place; false when none was free) and every handle
  // still open is closed, the request first.
  bool GiveUp();
  bool GivenUp();

 private:
  SRWLOCK m_lock = SRWLOCK_INIT;
  HINTERNET m_handles[kSlotCount] = {};
  bool m_givenUp = false;
  bool m_finished = false;
  StuckRequestPlace m_place;
};

// Closes a slot when the thread leaves the scope that opened it.
class SlotCloser {
 public:
  SlotCloser(RequestHandles& handles, RequestHandles::Slot slot) : m_handles(handles), m_slot(slot) {}
  ~SlotCloser() { m_handles.Close(m_slot); }
  SlotCloser(const SlotCloser&) = delete;
  SlotCloser& operator=(const SlotCloser&) = delete;

 private:
  RequestHandles& m_handles;
  RequestHandles::Slot m_slot;
};
