#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "UniqueHandle.h"

// A GET over HTTP or HTTPS that returns the body as text decoded from
// UTF-8. Each request runs on a thread of its own with a session of its
// own (HttpRequest.h); Get waits for it, for the whole-request deadline or
// for a cancel, whichever comes first, and on the last two leaves the
// request's thread behind. One Get at a time per client; Cancel may be
// called from any thread.
class CHttpClient {
 public:
  // One table of result codes for the whole client.
  enum Result {
    kOk = 0,          // the whole body was read
    kFailed = 1,      // anything else, including a body cut short or past its cap
    kTimedOut = 2,    // a read or the whole request ran out of time
    kHttpStatus = 3,  // the server answered with a status other than 2xx (Status())
    kCancelled = 4,
  };
  static constexpr DWORD kDefaultDeadlineMs = 60000;
  static constexpr size_t kDefaultBodyCap = 16u << 20;

  CHttpClient();
  virtual ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // One of Result. `body` is empty unless the result is kOk. Not http/https
  // or an HTTPS certificate that does not match the host: kFailed.
  int Get(const std::wstring& url, std::wstring& body);
  // The same, the body as the bytes received (files, signatures).
  int GetBytes(const std::wstring& url, std::string& body);
  // A POST of `body` (of `contentType`) with the same deadlines and caps;
  // `answer` is the reply's body when the result is kOk.
  int Post(const std::wstring& url, const std::wstring& contentType, const std::string& body, std::string& answer);
  // The HTTP status of the last request's final answer (0: none came).
  DWORD Status() const { return m_status; }

  // Connect, send and receive time-outs, in milliseconds, for each step of
  // a request (the system's defaults apply until this is called).
  void SetTimeout(DWORD milliseconds) { m_timeoutMs = milliseconds; }
  // The longest a whole request may take: connect, headers and body.
  void SetDeadline(DWORD milliseconds) { m_deadlineMs = milliseconds; }
  // The most body bytes taken; a longer body is a failure and nothing is kept.
  void SetBodyCap(size_t bytes) { m_bodyCap = bytes; }
  // Redirects are followed only within the origin of the address asked for.
  void FollowSameOriginRedirectsOnly(bool only) { m_sameOriginRedirectsOnly = only; }
  // Requests of the client's own (the updater's): they send and store no
  // cookies, answer no authentication challenge and show no dialog. The
  // portal's pages and the heartbeat keep the shared cookie jar.
  void SetStateless(bool stateless) { m_stateless = stateless; }
  // An event (manual reset, owned by the caller) whose signal cancels
  // requests like Cancel does, for as long as it stays signalled.
  void SetCancelEvent(HANDLE event) { m_externalCancel = event; }

  // Any thread: the Get in flight, and every later one, ends with kCancelled.
  void Cancel();

 private:
  UniqueHandle m_cancel;  // manual reset
  HANDLE m_externalCancel = nullptr;
  DWORD m_timeoutMs = 0;
  DWORD m_deadlineMs = kDefaultDeadlineMs;
  size_t m_bodyCap = kDefaultBodyCap;
  bool m_sameOriginRedirectsOnly = false;
  bool m_stateless = false;
  DWORD m_status = 0;

  // A GET when the content type is empty, else a POST of `sent`.
  int Send(const std::wstring& url, const std::wstring& contentType, const std::string& sent, std::string& body);
};
