#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "UniqueHandle.h"

// What a worker's body is given: the request to stop. The body waits on
// Event() beside its own objects, or asks Requested() between its steps,
// and returns soon after it is signalled.
class StopRequest {
 public:
  explicit StopRequest(HANDLE event) : m_event(event) {}
  // Manual reset: signalled once the worker is asked to stop, and stays so.
  HANDLE Event() const { return m_event; }
  bool Requested() const { return WaitForSingleObject(m_event, 0) == WAIT_OBJECT_0; }
  // Waits up to `ms`; true when the stop was asked meanwhile (or before).
  bool WaitFor(DWORD ms) const { return WaitForSingleObject(m_event, ms) != WAIT_TIMEOUT; }

 private:
  HANDLE m_event;
};

// The client's one way to run work on a thread of its own. Start runs a
// body on a new thread; Stop asks it to stop (its StopRequest) and then
// joins the thread, and the destructor stops it, so nothing the body uses
// can be freed under it.
//
// A thread is left running on its own only by name, with LeaveBehind, for
// a body its starter must not wait for: one blocked in a call that nothing
// can end (a network call under Wine, a plugin's call at exit), or one that
// waits on the player or the disk after its window may have gone (cache
// clearing and its message box, the plugin package's unpacking). Such a
// body owns everything it touches (copies and shared references, never its
// starter's members) and reports back only by PostTask; the stop request
// stays with it, and the thread keeps the module that holds its code loaded
// until it ends. Bounding how many are left is the caller's part.
class WorkerThread {
 public:
  using Body = std::function<void(const StopRequest& stop)>;

  WorkerThread() = default;
  ~WorkerThread() { Stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs `body` on a new thread. False when this worker still holds a
  // thread (Stop it first) or no thread could be made.
  bool Start(Body body);
  // Signals the stop request and returns at once.
  void AskToStop();
  // Asks the body to stop, then waits until its thread has ended. Nothing
  // when no thread is held.
  void Stop();
  // Stop with a bound: true once the thread has ended (or none was held);
  // false when it still runs after `waitMs` (it is still held: Stop again,
  // or LeaveBehind).
  bool StopWithin(DWORD waitMs);
  // Lets the thread finish on its own, owning what its body holds; this
  // worker holds no thread afterwards. See above for the one case it is for.
  void LeaveBehind();

  // A thread is held (started and not yet stopped or left behind).
  bool Started() const { return static_cast<bool>(m_thread); }
  // A held thread has not ended yet.
  bool Busy() const;
  // The held thread's id; 0 when none is held.
  DWORD ThreadId() const { return m_thread ? m_threadId : 0; }

 private:
  std::shared_ptr<UniqueHandle> m_stop;  // shared with the thread, which may outlive this worker
  UniqueHandle m_thread;
  DWORD m_threadId = 0;
};
