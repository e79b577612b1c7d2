#include "ServiceTestSupport.h"

#include <gtest/gtest.h>

#include "Deployment.h"
#include "HttpClient.h"
#include "Text.h"

std::wstring PortalUrl(const std::wstring& path) { return std::wstring(L"http://") + deploy::kPortalHost + path; }

std::wstring Fetch(const std::wstring& url) {
  CHttpClient http;
  http.SetTimeout(10000);
  std::wstring body;
  EXPECT_EQ(http.Get(url, body), CHttpClient::kOk) << WideToUtf8(url);
  return body;
}

void ResetPortal() { Fetch(PortalUrl(L"/__reset")); }

std::vector<std::wstring> HeartbeatPaths() {
  const std::wstring record = Fetch(PortalUrl(L"/__requests"));
  const std::wstring key = L"\"raw_path\": \"";
  std::vector<std::wstring> paths;
  for (size_t at = record.find(key); at != std::wstring::npos; at = record.find(key, at + 1)) {
    const size_t start = at + key.size();
    const size_t end = record.find(L'"', start);
    const std::wstring path = record.substr(start, end - start);
    if (path.find(L"c=heartbeat") != std::wstring::npos) paths.push_back(path);
  }
  return paths;
}

bool WaitUntil(const std::function<bool()>& done, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(10);
  }
}

TestGameWnd::TestGameWnd() {
  const std::wstring cls = RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
  CreateEx(0, cls, L"game", WS_POPUP, 100, 50, 1300, 820, nullptr, nullptr);
}

TestGameWnd::~TestGameWnd() {
  if (m_hWnd) DestroyWindow();
}

bool TestGameWnd::TakeMessage(UINT message, MSG* out, DWORD limitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  for (;;) {
    MSG msg;
    if (PeekMessageW(&msg, m_hWnd, message, message, PM_REMOVE)) {
      if (out) *out = msg;
      return true;
    }
    if (GetTickCount64() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void TestGameWnd::Drain() {
  MSG msg;
  while (PeekMessageW(&msg, m_hWnd, 0, 0, PM_REMOVE)) {
  }
}
