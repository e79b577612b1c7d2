/*
 * Fetches a page over HTTP for the control using WinINet. FetchPage refuses URLs that are not
 * http(s) on a loopback host before any network call. It then opens a direct session with
 * 15-second timeouts, no cache and no cookies, reads the whole body and decodes it from UTF-8. The
 * handles are closed as they leave scope. Failures come back as text in FetchedPage.error rather
 * than as exceptions.
 */
#include "PageFetch.h"

#include <wininet.h>

#include <memory>
#include <string_view>

#include "UrlParts.h"

namespace {
struct InternetCloser {
  void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

std::wstring FromUtf8(std::string_view bytes) {
  // A UTF-8 byte order mark is dropped so that it does not become a U+FEFF character at the start
  // of the page.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

std::wstring LastError(const wchar_t* step) {
  return std::wstring(step) + L" failed: " + std::to_wstring(GetLastError());
}
}  // namespace

FetchedPage FetchPage(const std::wstring& url) {
  FetchedPage page;
  const std::optional<UrlParts> parts = SplitUrl(url);
  if (!parts || !IsHttpUrl(url) || !IsLoopbackHost(parts->hostname)) {
    page.error = L"not a page on this machine";
    return page;
  }
  InternetHandle session(InternetOpenW(L"QeTestBrowser/1.0", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) {
    page.error = LastError(L"InternetOpen");
    return page;
  }
  // Both timeouts are in milliseconds, so 15000 is 15 seconds.
  DWORD timeout = 15000;
  InternetSetOptionW(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
  InternetSetOptionW(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                      INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES |
                      (parts->scheme == L"https" ? INTERNET_FLAG_SECURE : 0);
  // A space goes out as "%20", as the system's control sends it.
  std::wstring wire;
  for (wchar_t c : url) wire += c == L' ' ? std::wstring(L"%20") : std::wstring(1, c);
  // Declared after session, so it is destroyed first and the request closes before its session.
  InternetHandle request(InternetOpenUrlW(session.get(), wire.c_str(), nullptr, 0, flags, 0));
  if (!request) {
    page.error = LastError(L"InternetOpenUrl");
    return page;
  }
  DWORD status = 0;
  DWORD size = sizeof(status);
  // If the status query fails, status stays 0 and the page counts as not reached.
  if (HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    page.status = status;
  }
  std::string bytes;
  char buffer[8192];
  DWORD read = 0;
  while (InternetReadFile(request.get(), buffer, sizeof(buffer), &read) && read > 0) bytes.append(buffer, read);
  // Only a status code decides this, so a 404 or 500 answer still counts as reached and keeps its
  // body.
  page.reached = page.status != 0;
  page.body = FromUtf8(bytes);
  if (!page.reached) page.error = L"no HTTP answer";
  return page;
}
