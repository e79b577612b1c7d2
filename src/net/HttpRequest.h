#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "RequestHandles.h"

// One GET (or a POST of the client's own) carried out on a thread of its own, with a WinINet session of its
// own. A blocked WinINet call may not return when its handle is closed or
// its time-out passes, so whoever waits for the request must be free to
// walk away: the request is reference counted (the waiter's reference and
// the thread's), and the thread keeps the module that holds this code
// loaded until it has finished. A waiter that walks away closes the
// request's handles (which ends the blocked call where the system allows
// it), and the thread holds one of the process's few places for stuck
// requests until it ends (StuckRequests.h).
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
  // Starts the request's thread; null when no thread could be made. The
  // caller asks RoomForAnotherRequest() first.
  static HttpRequest* Start(HttpRequestOptions options);

  // Signalled once the outcome is final.
  HANDLE Done() const { return m_done; }
  // Valid once Done() is signalled.
  const HttpRequestOutcome& Outcome() const { return m_outcome; }
  // The waiter gives up: the request's handles are closed, the thread stops
  // at its next chance and nothing it produces is looked at. False when the
  // thread is stuck without a place (every place was taken meanwhile).
  bool Abandon() { return m_handles.GiveUp(); }
  void Release();

 private:
  explicit HttpRequest(HttpRequestOptions options);
  ~HttpRequest();
  static DWORD WINAPI Run(void* self);
  void Execute();
  // One hop: the outcome, or the next address when the answer redirects.
  bool Hop(const std::wstring& url, std::wstring& next);
  int FailureResult(ULONGLONG callStart) const;
  DWORD RequestFlags() const;
  // Sets the final result; false, as Hop returns when there is no next hop.
  bool Stop(int result);

  const HttpRequestOptions m_options;
  HttpRequestOutcome m_outcome;
  HANDLE m_done;
  std::atomic<LONG> m_refs{2};  // the waiter's and the thread's
  RequestHandles m_handles;
};

// True when both are http/https addresses of the same scheme, host and port.
bool SameHttpOrigin(const std::wstring& a, const std::wstring& b);
