#include "HttpClient.h"

#include "HttpRequest.h"
#include "Text.h"

CHttpClient::CHttpClient() : m_cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CHttpClient::~CHttpClient() {
  if (m_cancel) CloseHandle(m_cancel);
}

void CHttpClient::Cancel() {
  if (m_cancel) SetEvent(m_cancel);
}

int CHttpClient::Get(const std::wstring& url, std::wstring& body) {
  body.clear();
  m_status = 0;
  if (!m_cancel) return kFailed;
  HANDLE cancels[2] = {m_cancel, m_externalCancel};
  const DWORD cancelCount = m_externalCancel ? 2 : 1;
  if (WaitForMultipleObjects(cancelCount, cancels, FALSE, 0) < WAIT_OBJECT_0 + cancelCount) return kCancelled;

  HttpRequestOptions options;
  options.url = url;
  options.operationTimeoutMs = m_timeoutMs;
  options.bodyCap = m_bodyCap;
  options.sameOriginRedirectsOnly = m_sameOriginRedirectsOnly;
  HttpRequest* request = HttpRequest::Start(std::move(options));
  if (!request) return kFailed;

  HANDLE waits[3] = {request->Done(), m_cancel, m_externalCancel};
  const DWORD signalled = WaitForMultipleObjects(1 + cancelCount, waits, FALSE, m_deadlineMs);
  int result = kFailed;
  if (signalled == WAIT_OBJECT_0) {
    const HttpRequestOutcome& outcome = request->Outcome();
    result = outcome.result;
    m_status = outcome.status;
    if (result == kOk) body = Utf8ToWide(outcome.body);
  } else {
    // The request's thread may be blocked in a call that nothing can end:
    // it is left to finish on its own and its outcome is never read.
    request->Abandon();
    result = signalled == WAIT_TIMEOUT ? kTimedOut : signalled == WAIT_FAILED ? kFailed : kCancelled;
  }
  request->Release();
  return result;
}
