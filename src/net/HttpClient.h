#pragma once

#include <windows.h>

#include <string>

#include "InternetHandle.h"

// A GET over HTTP or HTTPS that returns the body as text decoded from
// UTF-8. One session lives as long as the client; each request opens and
// closes its own connection. Used by one thread at a time.
class CHttpClient {
 public:
  enum Result { kOk = 0, kFailed = 1, kTimedOut = 2 };

  CHttpClient();
  virtual ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // 0: the whole body was read; 1: not http/https, or any failure other than
  // a time-out (including an HTTPS certificate that does not match the host);
  // 2: the request timed out. `body` is empty unless the result is 0.
  int Get(const std::wstring& url, std::wstring& body);

  // Connect, send and receive time-outs, in milliseconds, for this
  // session's requests (the system's defaults apply until this is called).
  void SetTimeout(DWORD milliseconds);

 private:
  void ApplyTimeout(HINTERNET handle) const;
  int FailureResult(ULONGLONG callStart) const;

  InternetHandle m_session;
  DWORD m_timeoutMs = 0;  // 0: the system's defaults
};
