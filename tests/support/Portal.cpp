#include "Portal.h"

#include <gtest/gtest.h>

#include "Deployment.h"
#include "HttpClient.h"
#include "Text.h"

std::wstring PortalAddress(const std::wstring& path) { return std::wstring(L"http://") + deploy::kPortalHost + path; }

std::wstring FetchPage(const std::wstring& url) {
  CHttpClient http;
  http.SetTimeout(10000);
  std::wstring body;
  EXPECT_EQ(http.Get(url, body), CHttpClient::kOk) << WideToUtf8(url);
  return body;
}

std::wstring PortalGet(const std::wstring& path) { return FetchPage(PortalAddress(path)); }

void PortalReset() { PortalGet(L"/__reset"); }

std::vector<std::wstring> PortalRequests() {
  // The record is JSON; raw paths are percent-encoded, so they hold no quote
  // or backslash and can be cut out as they stand.
  const std::wstring record = PortalGet(L"/__requests");
  const std::wstring key = L"\"raw_path\": \"";
  std::vector<std::wstring> paths;
  for (size_t at = record.find(key); at != std::wstring::npos; at = record.find(key, at + 1)) {
    const size_t start = at + key.size();
    const size_t end = record.find(L'"', start);
    if (end == std::wstring::npos) break;
    paths.push_back(record.substr(start, end - start));
  }
  return paths;
}

std::vector<std::wstring> PortalRequestsStartingWith(const std::wstring& prefix) {
  std::vector<std::wstring> matching;
  for (const auto& path : PortalRequests()) {
    if (path.rfind(prefix, 0) == 0) matching.push_back(path);
  }
  return matching;
}

void PortalMisbehave(const std::wstring& path, const std::wstring& mode, const std::wstring& extra) {
  EXPECT_EQ(PortalGet(L"/__misbehave?path=" + path + L"&mode=" + mode + extra), L"ok");
}
