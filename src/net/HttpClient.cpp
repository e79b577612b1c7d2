#include "HttpClient.h"

#include <atomic>

#include "HttpRequest.h"
#include "Log.h"
#include "StuckRequests.h"
#include "Text.h"

namespace {
// Whether the last request of this module was refused for want of a place:
// a poll refused every second is logged once, not every time.
std::atomic<bool> g_refusing{false};
}  // namespace

CHttpClient::CHttpClient() : m_cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CHttpClient::~CHttpClient() = default;

void CHttpClient::Cancel() {
  if (m_cancel) SetEvent(m_cancel.Get());
}

int CHttpClient::Get(const std::wstring& url, std::wstring& body) {
  body.clear();
  std::string bytes;
  const int result = GetBytes(url, bytes);
  if (result == kOk) body = Utf8ToWide(bytes);
  return result;
}

int CHttpClient::GetBytes(const std::wstring& url, std::string& body) { return Send(url, L"", std::string(), body); }

int CHttpClient::Post(const std::wstring& url, const std::wstring& contentType, const std::string& sent,
                      std::string& answer) {
  if (contentType.empty()) return kFailed;
  return Send(url, contentType, sent, answer);
}

int CHttpClient::Send(const std::wstring& url, const std::wstring& contentType, const std::string& sent,
                      std::string& body) {
  body.clear();
  m_status = 0;
  if (!m_cancel) return kFailed;
  HANDLE cancels[2] = {m_cancel.Get(), m_externalCancel};
  const DWORD cancelCount = m_externalCancel ? 2 : 1;
  if (WaitForMultipleObjects(cancelCount, cancels, FALSE, 0) < WAIT_OBJECT_0 + cancelCount) return kCancelled;

  if (!RoomForAnotherRequest()) {
    if (!g_refusing.exchange(true))
      LogWarn(L"network: " + std::to_wstring(kMaxStuckRequests) + L" request threads are stuck; a request to " +
              AddressForLog(url) + L" fails at once, and so will every other until one of them ends");
    return kFailed;
  }
  if (g_refusing.exchange(false)) LogInfo(L"network: a stuck request thread ended; requests go out again");
  HttpRequestOptions options;
  options.url = url;
  options.operationTimeoutMs = m_timeoutMs;
  options.bodyCap = m_bodyCap;
  options.sameOriginRedirectsOnly = m_sameOriginRedirectsOnly;
  options.stateless = m_stateless;
  options.postContentType = contentType;
  options.postBody = sent;
  WorkerThread worker;
  const std::shared_ptr<HttpRequest> request = HttpRequest::Start(std::move(options), worker);
  if (!request) return kFailed;

  HANDLE waits[3] = {request->Done(), m_cancel.Get(), m_externalCancel};
  const DWORD signalled = WaitForMultipleObjects(1 + cancelCount, waits, FALSE, m_deadlineMs);
  int result = kFailed;
  if (signalled == WAIT_OBJECT_0) {
    worker.Stop();  // the outcome is final: the thread is only ending
    const HttpRequestOutcome& outcome = request->Outcome();
    result = outcome.result;
    m_status = outcome.status;
    if (result == kOk) body = outcome.body;
  } else {
    // The request's thread may be blocked in a call that nothing can end:
    // its handles are closed, and it is left to finish on its own, holding
    // one of the process's places for stuck requests; its outcome is never
    // read.
    if (!request->Abandon())
      LogWarn(L"network: a request to " + AddressForLog(url) +
              L" is left behind although every place for stuck requests is taken");
    worker.LeaveBehind();
    result = signalled == WAIT_TIMEOUT ? kTimedOut : signalled == WAIT_FAILED ? kFailed : kCancelled;
  }
  return result;
}
