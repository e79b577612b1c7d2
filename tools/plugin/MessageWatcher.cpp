/*
 * Runs at most one background thread that polls the session's poll target and calls the host's
 * callback with the chat link whenever the answer body is "1". WatchMessages is the entry point:
 * under g_lock it stores the callback, then starts a watcher when none runs, or signals and drops
 * the stop event when the callback is null. Each thread owns a duplicate of its stop event and a
 * reference on this library, and releases both after Poll returns. The poll reads the callback
 * under the same lock before each call, so a replaced callback takes effect without a restart.
 */
#include "MessageWatcher.h"

#include "HttpClient.h"
#include "ServiceProtocol.h"
#include "ServiceSession.h"
#include "SrwLock.h"
#include "Text.h"

namespace {
constexpr DWORD kPollIntervalMs = 1000;
constexpr DWORD kRetryIntervalMs = 5000;  // after a failed request
constexpr DWORD kRequestTimeoutMs = 5000;

SRWLOCK g_lock = SRWLOCK_INIT;
MessageCallback g_callback = nullptr;
HANDLE g_stop = nullptr;  // the running watcher's stop event; null when none runs

MessageCallback CurrentCallback() {
  ExclusiveLock guard(g_lock);
  return g_callback;
}

void Poll(HANDLE stop) {
  CHttpClient http;
  ConfigureServiceRequests(http, kRequestTimeoutMs);
  // The stop signal also ends a poll in flight: the thread ends with the callback.
  http.SetCancelEvent(stop);
  DWORD wait = 0;
  // wait starts at 0, so the first request goes out at once; after that it is 1000 ms, or 5000 ms
  // after a failed request.
  while (WaitForSingleObject(stop, wait) == WAIT_TIMEOUT) {
    wait = kPollIntervalMs;
    const ServiceSession::PollTarget target = TheSession().Target();
    // With no target yet, nothing is requested and the next check comes one poll interval later.
    if (target.url.empty()) continue;
    std::wstring body;
    if (http.Get(Utf8ToWide(target.url), body) != CHttpClient::kOk) {
      wait = kRetryIntervalMs;
      continue;
    }
    const MessageCallback callback = CurrentCallback();
    // Checking stop again here keeps a thread that has already been told to stop from calling a
    // callback registered for a newer watcher.
    if (body == L"1" && callback && WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) callback(target.link.c_str());
  }
}

struct WatcherStart {
  HMODULE self;
  HANDLE stop;
};

DWORD WINAPI WatcherThread(void* parameter) {
  // The thread owns the heap block, so it copies it and frees it first.
  const WatcherStart start = *static_cast<WatcherStart*>(parameter);
  delete static_cast<WatcherStart*>(parameter);
  Poll(start.stop);
  CloseHandle(start.stop);
  // Dropping the thread's library reference this way means the call never returns into code that
  // may just have been unmapped.
  FreeLibraryAndExitThread(start.self, 0);
}

void StopLocked() {
  if (!g_stop) return;
  SetEvent(g_stop);
  // Only this side's handle is closed; the thread closes its duplicate once it ends, so the event
  // stays valid while it polls.
  CloseHandle(g_stop);
  g_stop = nullptr;
}

bool StartLocked() {
  HMODULE self = nullptr;
  // The thread's own reference on this library.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WatcherThread), &self))
    return false;
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE threadStop = nullptr;
  if (!stop || !DuplicateHandle(GetCurrentProcess(), stop, GetCurrentProcess(), &threadStop, 0, FALSE,
                                DUPLICATE_SAME_ACCESS)) {
    if (stop) CloseHandle(stop);
    FreeLibrary(self);
    return false;
  }
  auto* start = new WatcherStart{self, threadStop};
  HANDLE thread = CreateThread(nullptr, 0, WatcherThread, start, 0, nullptr);
  if (!thread) {
    delete start;
    CloseHandle(threadStop);
    CloseHandle(stop);
    FreeLibrary(self);
    return false;
  }
  // The thread is never joined; it ends on its own once its stop event is set.
  CloseHandle(thread);
  g_stop = stop;
  return true;
}
}  // namespace

void WatchMessages(MessageCallback callback) {
  ExclusiveLock guard(g_lock);
  g_callback = callback;
  if (!callback) {
    StopLocked();
  } else if (!g_stop) {
    // With a watcher already running, a new callback only replaces the stored one.
    StartLocked();
  }
}
