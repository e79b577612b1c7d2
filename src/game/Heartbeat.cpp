#include "Heartbeat.h"

#include "HttpClient.h"
#include "Log.h"

CHeartbeat::CHeartbeat() : m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CHeartbeat::~CHeartbeat() {
  Stop();
  if (m_stop) CloseHandle(m_stop);
}

bool CHeartbeat::Start(const std::wstring& url) {
  Stop();
  if (!m_keepAlive.load() || !m_stop) return false;
  ResetEvent(m_stop);
  m_running = true;
  try {
    m_thread = std::thread(&CHeartbeat::Loop, this, url, m_intervalMs, m_timeoutMs);
  } catch (const std::exception&) {
    m_running = false;
    return false;
  }
  return true;
}

void CHeartbeat::Stop() {
  if (!m_thread.joinable()) return;
  SetEvent(m_stop);
  m_thread.join();
}

void CHeartbeat::EndForGood() {
  m_keepAlive = false;
  Stop();
}

void CHeartbeat::Loop(std::wstring url, DWORD intervalMs, DWORD timeoutMs) {
  try {
    CHttpClient http;
    http.SetTimeout(timeoutMs);
    http.SetDeadline(timeoutMs);
    http.SetBodyCap(kMaxAnswerBytes);
    http.FollowSameOriginRedirectsOnly(true);
    // Stop's signal also ends a request in flight, so Stop joins at once.
    http.SetCancelEvent(m_stop);
    // Keep-alive is checked before every request: after the VIP window
    // closed, a sleeping heartbeat sends nothing more.
    while (m_keepAlive.load() && WaitForSingleObject(m_stop, 0) == WAIT_TIMEOUT) {
      std::wstring body;
      const int result = http.Get(url, body);  // an error status is a failure too
      const bool replied = result == CHttpClient::kOk;
      LogInfo(L"heartbeat " + AddressForLog(url) +
              (!replied ? L": request failed (code " + std::to_wstring(result) + L"), it ends"
                        : body.find(L'1') == std::wstring::npos ? std::wstring(L": reply without 1, it ends")
                                                                : std::wstring(L": reply 1")));
      if (!replied) break;
      if (body.find(L'1') == std::wstring::npos) break;
      if (WaitForSingleObject(m_stop, intervalMs) != WAIT_TIMEOUT) break;
    }
  } catch (const std::exception&) {
    // Out of memory in the client: the heartbeat ends like a failed request.
  }
  m_running = false;
}
