/*
 * Makes the address and the markup of the page shown when a fetch fails. A status of 400 or above
 * picks a per-status page and shows "HTTP <status>". Any lower status picks one other page and
 * shows the given reason instead.
 */
#include "ErrorPage.h"

namespace {
// Only &, < and > are escaped, which is enough because the text is placed only inside element
// content.
std::wstring Escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'&') {
      out += L"&amp;";
    } else if (c == L'<') {
      out += L"&lt;";
    } else if (c == L'>') {
      out += L"&gt;";
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

std::wstring ErrorPageUrl(const std::wstring& url, DWORD status) {
  // For example, status 404 gives "http_404.htm", followed by '#' and the address that was asked
  // for.
  const std::wstring page = status >= 400 ? L"http_" + std::to_wstring(status) + L".htm" : L"dnserrordiagoff.htm";
  return L"res://ieframe.dll/" + page + L"#" + url;
}

std::wstring ErrorPageHtml(const std::wstring& url, DWORD status, const std::wstring& reason) {
  const std::wstring detail = status >= 400 ? L"HTTP " + std::to_wstring(status) : reason;
  return L"<html><head><title>无法显示此页</title></head><body><h1>无法显示此页</h1><p>" + Escaped(url) +
         L"</p><p>" + Escaped(detail) + L"</p></body></html>";
}
