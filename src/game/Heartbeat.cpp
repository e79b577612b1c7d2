#include "Heartbeat.h"

#include "HttpClient.h"
#include "Log.h"

bool CHeartbeat::Start(const std::wstring& url) {
  Stop();
  if (!m_keepAlive) return false;
  try {
    return m_worker.Start([url, intervalMs = m_intervalMs, timeoutMs = m_timeoutMs](const StopRequest& stop) {
      Loop(stop, url, intervalMs, timeoutMs);
    });
  } catch (const std::exception&) {
    return false;
  }
}

void CHeartbeat::Stop() { m_worker.Stop(); }

// After the VIP window closed nothing more is sent: the thread is joined here.
void CHeartbeat::EndForGood() {
  m_keepAlive = false;
  Stop();
}

void CHeartbeat::Loop(const StopRequest& stop, const std::wstring& url, DWORD intervalMs, DWORD timeoutMs) {
  try {
    CHttpClient http;
    http.SetTimeout(timeoutMs);
    http.SetDeadline(timeoutMs);
    http.SetBodyCap(kMaxAnswerBytes);
    http.FollowSameOriginRedirectsOnly(true);
    // Stop's signal also ends a request in flight, so Stop joins at once.
    http.SetCancelEvent(stop.Event());
    while (!stop.Requested()) {
      std::wstring body;
      const int result = http.Get(url, body);  // an error status is a failure too
      const bool replied = result == CHttpClient::kOk;
      LogInfo(L"heartbeat " + AddressForLog(url) +
              (!replied ? L": request failed (code " + std::to_wstring(result) + L"), it ends"
                        : body.find(L'1') == std::wstring::npos ? std::wstring(L": reply without 1, it ends")
                                                                : std::wstring(L": reply 1")));
      if (!replied) break;
      if (body.find(L'1') == std::wstring::npos) break;
      if (stop.WaitFor(intervalMs)) break;
    }
  } catch (const std::exception&) {
    // Out of memory in the client: the heartbeat ends like a failed request.
  }
}
