#include "HttpRequest.h"

#include <cwctype>
#include <vector>

#include "RequestHandles.h"

namespace {
constexpr wchar_t kAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";
constexpr DWORD_PTR kContext = 1;
constexpr int kMaxRedirects = 5;
// Every request reaches the server: no cached answer, nothing cached.
// Redirects are followed here, hop by hop, so that each target is checked.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_DONT_CACHE | INTERNET_FLAG_NO_AUTO_REDIRECT;
// A request of the client's own carries nothing of the player: the cookie
// jar the pages share is neither sent nor written, no stored credentials
// answer a challenge, and nothing asks the player anything.
constexpr DWORD kStatelessFlags = INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_UI;
constexpr const wchar_t* kHeaders[] = {
    L"Accept: *,*/*",
    L"Accept-Language: zh-cn",
    L"Content-Type: application/x-www-form-urlencoded",
};
// Result codes, as in HttpClient.h.
constexpr int kOk = 0, kFailed = 1, kTimedOut = 2, kHttpStatus = 3;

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
  for (wchar_t& c : parts.host) c = static_cast<wchar_t>(std::towlower(c));
  parts.port = components.nPort;
  parts.object.assign(path.data(), components.dwUrlPathLength);
  parts.object.append(extra.data(), components.dwExtraInfoLength);
  if (parts.object.empty()) parts.object = L"/";
  return !parts.host.empty() && (parts.scheme == INTERNET_SCHEME_HTTP || parts.scheme == INTERNET_SCHEME_HTTPS);
}

void ApplyTimeout(HINTERNET handle, DWORD timeoutMs) {
  if (!handle || !timeoutMs) return;
  // Set on every handle: not every WinINet passes the session's values down.
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    InternetSetOptionW(handle, option, &timeoutMs, sizeof(timeoutMs));
}

bool QueryNumber(HINTERNET request, DWORD info, DWORD& value) {
  DWORD size = sizeof(value);
  return HttpQueryInfoW(request, info | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr) != FALSE;
}

std::wstring QueryText(HINTERNET request, DWORD info) {
  DWORD size = 0;
  HttpQueryInfoW(request, info, nullptr, &size, nullptr);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
  if (!HttpQueryInfoW(request, info, text.data(), &size, nullptr)) return {};
  return std::wstring(text.data(), size / sizeof(wchar_t));
}

std::wstring Resolve(const std::wstring& base, const std::wstring& relative) {
  DWORD size = static_cast<DWORD>(base.size() + relative.size() + 64);
  std::vector<wchar_t> combined(size);
  if (!InternetCombineUrlW(base.c_str(), relative.c_str(), combined.data(), &size, ICU_NO_ENCODE)) return {};
  return std::wstring(combined.data(), size);
}

bool IsRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

bool SameHttpOrigin(const std::wstring& a, const std::wstring& b) {
  UrlParts first, second;
  return SplitUrl(a, first) && SplitUrl(b, second) && first.scheme == second.scheme && first.host == second.host &&
         first.port == second.port;
}

HttpRequest::HttpRequest(HttpRequestOptions options)
    : m_options(std::move(options)), m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

std::shared_ptr<HttpRequest> HttpRequest::Start(HttpRequestOptions options, WorkerThread& worker) {
  auto request = std::make_shared<HttpRequest>(std::move(options));
  if (!request->m_done) return nullptr;
  // The thread's own reference: left behind, it still has its request.
  if (!worker.Start([request](const StopRequest&) { request->Run(); })) return nullptr;
  return request;
}

void HttpRequest::Run() {
  try {
    Execute();
  } catch (const std::exception&) {
    m_outcome = HttpRequestOutcome{};  // out of memory: a plain failure
  }
  m_handles.Finish();
  SetEvent(m_done.Get());
}

DWORD HttpRequest::RequestFlags() const { return kRequestFlags | (m_options.stateless ? kStatelessFlags : 0); }

int HttpRequest::FailureResult(ULONGLONG callStart) const {
  const DWORD error = GetLastError();
  if (error == ERROR_INTERNET_TIMEOUT || error == WSAETIMEDOUT) return kTimedOut;
  // Some WinINet implementations (Wine's) report an expired receive time-out
  // as a dropped connection: one that drops only once the whole time-out
  // has run out is that time-out.
  if (error == ERROR_INTERNET_CONNECTION_ABORTED && m_options.operationTimeoutMs &&
      GetTickCount64() - callStart >= m_options.operationTimeoutMs)
    return kTimedOut;
  return kFailed;
}

void HttpRequest::Execute() {
  if (!m_handles.Keep(RequestHandles::kSession,
                      InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)))
    return;
  SlotCloser closeSession(m_handles, RequestHandles::kSession);
  ApplyTimeout(m_handles.Get(RequestHandles::kSession), m_options.operationTimeoutMs);
  std::wstring url = m_options.url;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    std::wstring next;
    if (!Hop(url, next)) return;
    url = std::move(next);
  }
  m_outcome.result = kFailed;  // redirected in circles
}

// Each use of a handle takes it from its slot again: once the waiter has
// given up (and closed it) there is none, and the hop ends.
bool HttpRequest::Hop(const std::wstring& url, std::wstring& next) {
  using Slot = RequestHandles;
  m_outcome = HttpRequestOutcome{};
  UrlParts parts;
  if (!SplitUrl(url, parts)) return Stop(kFailed);
  // The certificate's name is checked for HTTPS: a valid certificate for
  // another host is refused.
  const DWORD secureFlag = parts.scheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  ULONGLONG callStart = GetTickCount64();
  HINTERNET session = m_handles.Get(Slot::kSession);
  if (!session) return false;
  HINTERNET connection = m_handles.Keep(
      Slot::kConnection, InternetConnectW(session, parts.host.c_str(), parts.port, nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, INTERNET_FLAG_KEEP_CONNECTION | secureFlag, kContext));
  if (!connection) return m_handles.GivenUp() ? false : Stop(FailureResult(callStart));
  SlotCloser closeConnection(m_handles, Slot::kConnection);
  ApplyTimeout(connection, m_options.operationTimeoutMs);
  const bool post = !m_options.postContentType.empty();
  // A report of our own carries nothing of the player, like the update requests.
  const DWORD postFlags = post ? kStatelessFlags : 0;
  HINTERNET request = m_handles.Keep(
      Slot::kRequest, HttpOpenRequestW(connection, post ? L"POST" : L"GET", parts.object.c_str(), nullptr, nullptr,
                                       nullptr, RequestFlags() | secureFlag | postFlags, kContext));
  if (!request) return m_handles.GivenUp() ? false : Stop(FailureResult(callStart));
  SlotCloser closeRequest(m_handles, Slot::kRequest);
  ApplyTimeout(request, m_options.operationTimeoutMs);
  for (const wchar_t* header : kHeaders) {
    if (!HttpAddRequestHeadersW(request, header, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD_IF_NEW))
      return Stop(FailureResult(callStart));
  }
  callStart = GetTickCount64();
  if (!(request = m_handles.Get(Slot::kRequest))) return false;
  const std::wstring contentType = post ? L"Content-Type: " + m_options.postContentType + L"\r\n" : std::wstring();
  if (!HttpSendRequestW(request, post ? contentType.c_str() : nullptr, post ? static_cast<DWORD>(-1) : 0,
                        post ? const_cast<char*>(m_options.postBody.data()) : nullptr,
                        post ? static_cast<DWORD>(m_options.postBody.size()) : 0))
    return Stop(FailureResult(callStart));
  if (!(request = m_handles.Get(Slot::kRequest))) return false;

  DWORD status = 0;
  if (!QueryNumber(request, HTTP_QUERY_STATUS_CODE, status)) return Stop(kFailed);
  m_outcome.status = status;
  if (IsRedirect(status)) {
    const std::wstring location = QueryText(request, HTTP_QUERY_LOCATION);
    const std::wstring target = location.empty() ? std::wstring() : Resolve(url, location);
    UrlParts targetParts;
    const bool followable = !post && SplitUrl(target, targetParts) &&
                            (!m_options.sameOriginRedirectsOnly || SameHttpOrigin(m_options.url, target));
    if (followable) {
      next = target;
      return true;
    }
    return Stop(kHttpStatus);  // an answer we do not follow is the answer
  }
  if (status < 200 || status > 299) return Stop(kHttpStatus);

  DWORD announced = 0;
  const bool hasLength = QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH, announced);
  if (hasLength && announced > m_options.bodyCap) return Stop(kFailed);  // refused before a byte is read
  std::string bytes;
  char chunk[4096];
  for (;;) {
    if (!(request = m_handles.Get(Slot::kRequest))) return false;
    DWORD got = 0;
    callStart = GetTickCount64();
    if (!InternetReadFile(request, chunk, sizeof(chunk), &got)) return Stop(FailureResult(callStart));
    if (got == 0) break;
    if (bytes.size() + got > m_options.bodyCap) return Stop(kFailed);  // past the cap: nothing is kept
    bytes.append(chunk, got);
  }
  // WinINet reports a connection closed early as a clean end: a body
  // shorter than announced is cut short, not complete.
  if (hasLength && bytes.size() != announced) return Stop(kFailed);
  m_outcome.body = std::move(bytes);
  return Stop(kOk);
}

bool HttpRequest::Stop(int result) {
  m_outcome.result = result;
  return false;  // no further hop
}
