#include "HttpClient.h"

#include <string_view>
#include <vector>

#include "Text.h"

namespace {
constexpr wchar_t kAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";
constexpr DWORD_PTR kContext = 1;
// Every request reaches the server: no cached answer, nothing cached.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_DONT_CACHE;
constexpr const wchar_t* kHeaders[] = {
    L"Accept: *,*/*",
    L"Accept-Language: zh-cn",
    L"Content-Type: application/x-www-form-urlencoded",
};

struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring object;  // path and query
};

bool SplitUrl(const std::wstring& url, UrlParts& parts) {
  std::vector<wchar_t> host(url.size() + 1), path(url.size() + 1), extra(url.size() + 1);
  URL_COMPONENTSW components = {};
  components.dwStructSize = sizeof(components);
  components.lpszHostName = host.data();
  components.dwHostNameLength = static_cast<DWORD>(host.size());
  components.lpszUrlPath = path.data();
  components.dwUrlPathLength = static_cast<DWORD>(path.size());
  components.lpszExtraInfo = extra.data();
  components.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (url.empty() || !InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &components)) return false;
  parts.scheme = components.nScheme;
  parts.host.assign(host.data(), components.dwHostNameLength);
  parts.port = components.nPort;
  parts.object.assign(path.data(), components.dwUrlPathLength);
  parts.object.append(extra.data(), components.dwExtraInfoLength);
  if (parts.object.empty()) parts.object = L"/";
  return !parts.host.empty();
}

}  // namespace

CHttpClient::CHttpClient()
    : m_session(InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {
  if (m_session) {
    DWORD_PTR context = kContext;
    InternetSetOptionW(m_session.Get(), INTERNET_OPTION_CONTEXT_VALUE, &context, sizeof(context));
  }
}

CHttpClient::~CHttpClient() = default;

void CHttpClient::SetTimeout(DWORD milliseconds) {
  m_timeoutMs = milliseconds;
  ApplyTimeout(m_session.Get());
}

// Set on the session and again on each connection and request: not every
// WinINet passes the session's values down to the handles it opens later.
void CHttpClient::ApplyTimeout(HINTERNET handle) const {
  if (!handle || !m_timeoutMs) return;
  DWORD value = m_timeoutMs;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    InternetSetOptionW(handle, option, &value, sizeof(value));
}

int CHttpClient::FailureResult(ULONGLONG callStart) const {
  const DWORD error = GetLastError();
  if (error == ERROR_INTERNET_TIMEOUT || error == WSAETIMEDOUT) return kTimedOut;
  // Some WinINet implementations (Wine's) report an expired receive time-out
  // as a dropped connection. A connection that drops only once our whole
  // time-out has run out is that time-out.
  if (error == ERROR_INTERNET_CONNECTION_ABORTED && m_timeoutMs && GetTickCount64() - callStart >= m_timeoutMs)
    return kTimedOut;
  return kFailed;
}

int CHttpClient::Get(const std::wstring& url, std::wstring& body) {
  body.clear();
  UrlParts parts;
  if (!SplitUrl(url, parts)) return kFailed;
  const bool secure = parts.scheme == INTERNET_SCHEME_HTTPS;
  if (!secure && parts.scheme != INTERNET_SCHEME_HTTP) return kFailed;
  if (!m_session) return kFailed;

  // The certificate's name is checked for HTTPS: a valid certificate for
  // another host is refused.
  const DWORD secureFlag = secure ? INTERNET_FLAG_SECURE : 0;
  ULONGLONG callStart = GetTickCount64();
  InternetHandle connection(InternetConnectW(m_session.Get(), parts.host.c_str(), parts.port, nullptr, nullptr,
                                             INTERNET_SERVICE_HTTP, INTERNET_FLAG_KEEP_CONNECTION | secureFlag,
                                             kContext));
  if (!connection) return FailureResult(callStart);
  ApplyTimeout(connection.Get());
  InternetHandle request(HttpOpenRequestW(connection.Get(), L"GET", parts.object.c_str(), nullptr, nullptr, nullptr,
                                          kRequestFlags | secureFlag, kContext));
  if (!request) return FailureResult(callStart);
  ApplyTimeout(request.Get());
  for (const wchar_t* header : kHeaders) {
    if (!HttpAddRequestHeadersW(request.Get(), header, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW))
      return FailureResult(callStart);
  }
  callStart = GetTickCount64();
  if (!HttpSendRequestW(request.Get(), nullptr, 0, nullptr, 0)) return FailureResult(callStart);

  // The body is read whole, whatever bytes it holds.
  std::string bytes;
  char chunk[4096];
  for (;;) {
    DWORD got = 0;
    callStart = GetTickCount64();
    if (!InternetReadFile(request.Get(), chunk, sizeof(chunk), &got)) return FailureResult(callStart);
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  body = Utf8ToWide(bytes);
  return kOk;
}
