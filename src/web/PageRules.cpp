#include "PageRules.h"

#include "Text.h"

bool IsGameLink(std::wstring_view url) { return url.find(L"client=1") != std::wstring_view::npos; }

bool IsTrustedGameLink(std::wstring_view url, const TrustedOrigins& trusted) {
  return IsGameLink(url) && IsBrowserAddress(url) && IsTrustedOrigin(url, trusted);
}

bool MayReloadGame(std::wstring_view gameUrl, std::wstring_view openedUrl, const TrustedOrigins& trusted) {
  return IsBrowserAddress(gameUrl) && IsTrustedOrigin(gameUrl, trusted, OriginOf(openedUrl));
}

OpenGameFields SplitOpenGameParameter(std::wstring_view parameter) {
  OpenGameFields fields{std::wstring(parameter), {}, {}};
  if (parameter.empty() || parameter.find(L'|') == std::wstring_view::npos) return fields;
  std::wstring_view rest = parameter;
  for (int i = 0; i < 3; ++i) {
    const size_t bar = rest.find(L'|');
    const bool found = !rest.empty() && bar != std::wstring_view::npos;
    if (i == 0) fields.gameUrl.assign(found ? rest.substr(0, bar) : rest);
    if (i == 1) fields.second.assign(found ? rest.substr(0, bar) : std::wstring_view());
    if (i == 2) fields.serverName.assign(rest);
    if (found) rest.remove_prefix(bar + 1);
  }
  return fields;
}

std::wstring EscapeQueryValue(std::wstring_view value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::wstring result;
  for (unsigned char c : WideToUtf8(value)) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      result += static_cast<wchar_t>(c);
    } else {
      result += L'%';
      result += static_cast<wchar_t>(kHex[c >> 4]);
      result += static_cast<wchar_t>(kHex[c & 0xF]);
    }
  }
  return result;
}

std::wstring AccessPageUrl(std::wstring_view host, std::wstring_view uid, std::wstring_view suid) {
  return L"http://" + std::wstring(host) + L"/game/s/wdAccess/?name=qe&uid=" + EscapeQueryValue(uid) +
         L"&suid=" + EscapeQueryValue(suid);
}

std::wstring WelcomeText(std::wstring_view userText) { return L"欢迎" + std::wstring(userText); }
