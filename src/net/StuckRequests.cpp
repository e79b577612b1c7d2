#include "StuckRequests.h"

#include <string>
#include <utility>

namespace {
// A semaphore counting the free places, named after this process (its id
// and its creation time, so that no other process's object can stand in
// for it), so that every module of the process finds the same one. Each
// user opens it for itself and a place holds its own handle: the object
// lives while a place is taken, and no module's unloading or the
// program's end pulls a handle from under a thread still running.
HANDLE OpenPlaces() {
  FILETIME created = {}, exited = {}, kernel = {}, user = {};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const std::wstring name = L"Local\\qe-http-stuck-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(created.dwHighDateTime) + L"-" + std::to_wstring(created.dwLowDateTime);
  return CreateSemaphoreW(nullptr, kMaxStuckRequests, kMaxStuckRequests, name.c_str());
}
}  // namespace

bool RoomForAnotherRequest() {
  const UniqueHandle places(OpenPlaces());
  if (!places) return true;  // nothing to count with: no bound rather than no network
  const bool room = WaitForSingleObject(places.Get(), 0) == WAIT_OBJECT_0;
  if (room) ReleaseSemaphore(places.Get(), 1, nullptr);
  return room;
}

bool StuckRequestPlace::Take() {
  if (m_places) return true;
  UniqueHandle places(OpenPlaces());
  if (!places || WaitForSingleObject(places.Get(), 0) != WAIT_OBJECT_0) return false;
  m_places = std::move(places);
  return true;
}

void StuckRequestPlace::Free() {
  if (!m_places) return;
  ReleaseSemaphore(m_places.Get(), 1, nullptr);
  m_places.Reset();
}
