#include "Portal.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <cwctype>

#include "Deployment.h"
#include "HttpClient.h"
#include "StuckRequests.h"
#include "Text.h"

namespace {
// The portal's control routes, fetched on the caller's thread straight
// through WinINet rather than through the client's HTTP code: a test that
// leaves the client's requests stuck on purpose still sets the portal up,
// reads its record and resets it (which ends the stuck answers).
std::wstring PortalControl(const std::wstring& path) {
  const std::wstring url = PortalAddress(path);
  HINTERNET session = InternetOpenW(L"qe-tests", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  EXPECT_NE(session, nullptr);
  if (!session) return L"";
  DWORD timeout = 10000;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    InternetSetOptionW(session, option, &timeout, sizeof(timeout));
  std::string bytes;
  HINTERNET request = InternetOpenUrlW(session, url.c_str(), nullptr, 0,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  DWORD status = 0, size = sizeof(status);
  if (request) HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
  char chunk[4096];
  DWORD got = 0;
  while (request && InternetReadFile(request, chunk, sizeof(chunk), &got) && got) bytes.append(chunk, got);
  if (request) InternetCloseHandle(request);
  InternetCloseHandle(session);
  EXPECT_EQ(status, 200u) << WideToUtf8(url);
  return Utf8ToWide(bytes);
}
}  // namespace

std::wstring PortalAddress(const std::wstring& path) { return std::wstring(L"http://") + deploy::kPortalHost + path; }

std::wstring FetchPage(const std::wstring& url) {
  CHttpClient http;
  http.SetTimeout(10000);
  std::wstring body;
  EXPECT_EQ(http.Get(url, body), CHttpClient::kOk) << WideToUtf8(url);
  return body;
}

std::wstring PortalGet(const std::wstring& path) { return FetchPage(PortalAddress(path)); }

void PortalReset() {
  PortalControl(L"/__reset");
  // The reset ends the answers under way; the client's requests stuck on
  // them end a moment later and free their places.
  for (int i = 0; i < 50 && !RoomForAnotherRequest(); ++i) Sleep(100);
}

std::vector<std::wstring> PortalRequests() {
  // The record is JSON; raw paths are percent-encoded, so they hold no quote
  // or backslash and can be cut out as they stand.
  const std::wstring record = PortalControl(L"/__requests");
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

std::vector<std::wstring> PortalRequestHeader(const std::wstring& prefix, const std::wstring& name) {
  // Each request's object begins with its method; its raw path and its
  // headers lie before the next one. Header values hold no quote here.
  const std::wstring record = PortalControl(L"/__requests");
  const std::wstring start = L"{\"method\": ";
  const std::wstring pathKey = L"\"raw_path\": \"";
  const std::wstring headerKey = L"\"" + name + L"\": \"";
  std::vector<std::wstring> values;
  for (size_t at = record.find(start); at != std::wstring::npos;) {
    const size_t next = record.find(start, at + 1);
    const std::wstring request = record.substr(at, next == std::wstring::npos ? std::wstring::npos : next - at);
    at = next;
    const size_t path = request.find(pathKey);
    if (path == std::wstring::npos || request.compare(path + pathKey.size(), prefix.size(), prefix) != 0) continue;
    const size_t header = request.find(headerKey);
    if (header == std::wstring::npos) {
      values.emplace_back();
      continue;
    }
    const size_t from = header + headerKey.size();
    values.push_back(request.substr(from, request.find(L'"', from) - from));
  }
  return values;
}

void PortalMisbehave(const std::wstring& path, const std::wstring& mode, const std::wstring& extra) {
  EXPECT_EQ(PortalControl(L"/__misbehave?path=" + path + L"&mode=" + mode + extra), L"ok");
}

std::wstring QueryValue(const std::wstring& value) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  for (wchar_t c : value) {
    if (iswalnum(c) || c == L'-' || c == L'.' || c == L'_' || c == L'~') {
      out += c;
    } else {
      out += L'%';
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    }
  }
  return out;
}
