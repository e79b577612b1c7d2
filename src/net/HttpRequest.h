#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <memory>
#include <string>

#include "RequestHandles.h"
#include "UniqueHandle.h"
#include "WorkerThread.h"

// One GET (or a POST of the client's own) carried out on a thread of its own, with a WinINet session of its
// own. A blocked WinINet call may not return when its handle is closed or
// its time-out passes, so whoever waits for the request must be free to
// walk away: the request is shared (the waiter's reference and the
// thread's), and a waiter that walks away closes the request's handles
// (which ends the blocked call where the system allows it) and leaves the
// thread behind (WorkerThread::LeaveBehind), which keeps the module that
// holds this code loaded and holds one of the process's few places for
// stuck requests until it ends (StuckRequests.h).
struct HttpRequestOptions {
  std::wstring url;
  DWORD operationTimeoutMs = 0;  // connect/send/receive; 0: the system's defaults
  size_t bodyCap = 0;            // most body bytes accepted
  bool sameOriginRedirectsOnly = false;
  bool stateless = false;  // no cookies sent or stored, no credentials, no dialog
  // A POST when a content type is given: `postBody` is sent with it, no
  // cookies, credentials or system prompts go along, and no redirect is
  // followed (the POST is not sent again elsewhere).
  std::wstring postContentType;
  std::string postBody;
};

struct HttpRequestOutcome {
  int result = 1;  // the client's result codes (HttpClient.h)
  DWORD status = 0;
  std::string body;
};

class HttpRequest {
 public:
  // Starts the request on `worker`'s thread; null when no thread could be
  // made. The caller asks RoomForAnotherRequest() first. Once Done() is
  // signalled the caller stops the worker (a short join); when it gives up,
  // it calls Abandon and leaves the worker's thread behind.
  static std::shared_ptr<HttpRequest> Start(HttpRequestOptions options, WorkerThread& worker);

  explicit HttpRequest(HttpRequestOptions options);
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Signalled once the outcome is final.
  HANDLE Done() const { return m_done.Get(); }
  // Valid once Done() is signalled.
  const HttpRequestOutcome& Outcome() const { return m_outcome; }
  // The waiter gives up: the request's handles are closed, the thread stops
  // at its next chance and nothing it produces is looked at. False when the
  // thread is stuck without a place (every place was taken meanwhile).
  bool Abandon() { return m_handles.GiveUp(); }

 private:
  void Run();
  void Execute();
  // One hop: the outcome, or the next address when the answer redirects.
  bool Hop(const std::wstring& url, std::wstring& next);
  int FailureResult(ULONGLONG callStart) const;
  DWORD RequestFlags() const;
  // Sets the final result; false, as Hop returns when there is no next hop.
  bool Stop(int result);

  const HttpRequestOptions m_options;
  HttpRequestOutcome m_outcome;
  UniqueHandle m_done;
  RequestHandles m_handles;
};

// True when both are http/https addresses of the same scheme, host and port.
bool SameHttpOrigin(const std::wstring& a, const std::wstring& b);
