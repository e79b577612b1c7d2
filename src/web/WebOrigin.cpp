/*
 * Parses http and https addresses into a scheme, a lower-cased host and a port, and matches them
 * against lists of origin patterns. SchemeOf, OriginOfParts and SplitAuthority form one path: the
 * scheme, then two slashes, then the authority up to the first '/', '\\', '?' or '#', then host
 * and port; any step that cannot settle the origin yields none. ParseOriginPattern reuses that
 * path with a leading "*." allowed, AddDeploymentHost and AddOriginList fill a TrustedOrigins
 * vector from it, and IsTrustedOrigin scans that vector. The other predicates sort addresses into
 * those the browser may load and those the system may be handed.
 */
#include "WebOrigin.h"

namespace {
// Only A-Z are folded; every other character, letters beyond ASCII included, comes back unchanged,
// so host comparisons never depend on the locale.
wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring LowerAscii(std::wstring_view text) {
  std::wstring result(text);
  for (wchar_t& c : result) c = LowerAscii(c);
  return result;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsSlash(wchar_t c) { return c == L'/' || c == L'\\'; }  // browsers take '\' for '/' in web addresses

// C0 controls below 0x20 and DEL; characters from 0x80 up are not counted as controls.
bool IsControl(wchar_t c) { return c < 0x20 || c == 0x7F; }

bool HasBlankOrControl(std::wstring_view text) {
  for (wchar_t c : text) {
    if (c == 0x20 || IsControl(c)) return true;
  }
  return false;
}

bool HasControl(std::wstring_view text) {
  for (wchar_t c : text) {
    if (IsControl(c)) return true;
  }
  return false;
}

// The scheme before the first ':', lower-cased; empty when there is none.
std::wstring SchemeOf(std::wstring_view url) {
  const size_t colon = url.find(L':');
  if (colon == std::wstring_view::npos || colon == 0 || !IsAsciiLetter(url[0])) return {};
  for (size_t i = 1; i < colon; ++i) {
    const wchar_t c = url[i];
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != L'+' && c != L'-' && c != L'.') return {};
  }
  return LowerAscii(url.substr(0, colon));
}

bool IsHostCharacter(wchar_t c) {
  // Letters beyond ASCII stay as they are: they never equal an ASCII
  // pattern, and the default browser may still be handed such an address.
  return IsAsciiLetter(c) || IsDigit(c) || c == L'-' || c == L'.' || c == L'_' || c >= 0x80;
}

std::optional<int> PortOf(std::wstring_view text, int defaultPort) {
  // Empty port text means the scheme's default. Text longer than five characters is refused before
  // the loop, so the sum stays at most 99999 and cannot overflow. Example: "8080" gives 8080; "0"
  // and "70000" give none.
  if (text.empty()) return defaultPort;
  if (text.size() > 5) return std::nullopt;
  int port = 0;
  for (wchar_t c : text) {
    if (!IsDigit(c)) return std::nullopt;
    port = port * 10 + (c - L'0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// Host and port of an authority ("host", "host:port", "[v6]:port").
std::optional<WebOrigin> SplitAuthority(std::wstring scheme, std::wstring_view authority, int defaultPort) {
  std::wstring_view host;
  std::wstring_view port;
  // A bracketed host keeps its brackets in the result. Its inside must be at least one character
  // (close >= 2) of hex digits, ':' or '.', and anything after ']' must be ':' and a port.
  if (!authority.empty() && authority[0] == L'[') {
    const size_t close = authority.find(L']');
    if (close == std::wstring_view::npos || close < 2) return std::nullopt;
    host = authority.substr(0, close + 1);
    for (wchar_t c : host.substr(1, host.size() - 2)) {
      if (!IsDigit(c) && !(LowerAscii(c) >= L'a' && LowerAscii(c) <= L'f') && c != L':' && c != L'.') {
        return std::nullopt;
      }
    }
    const std::wstring_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != L':') return std::nullopt;
      port = rest.substr(1);
    }
  } else {
    // Without brackets, the first ':' splits host from port, so a second colon ends up in the port
    // text and fails PortOf's digit check.
    const size_t colon = authority.find(L':');
    host = authority.substr(0, colon);
    if (colon != std::wstring_view::npos) port = authority.substr(colon + 1);
    if (host.empty()) return std::nullopt;
    for (wchar_t c : host) {
      if (!IsHostCharacter(c)) return std::nullopt;  // '%', '@', '*' and the like
    }
  }
  const std::optional<int> number = PortOf(port, defaultPort);
  if (!number) return std::nullopt;
  return WebOrigin{std::move(scheme), LowerAscii(host), *number};
}

// Space and control characters are dropped or refused by browsers in ways
// that differ, so none may stand before the end of the authority (the host
// check refuses them there). After it they change the path or the query,
// never the origin.
std::optional<WebOrigin> OriginOfParts(std::wstring_view url, bool allowWildcard, bool* wildcard) {
  std::wstring scheme = SchemeOf(url);
  int defaultPort = 0;
  if (scheme == L"http") {
    defaultPort = 80;
  } else if (scheme == L"https") {
    defaultPort = 443;
  } else {
    return std::nullopt;
  }
  // scheme.size() + 1 skips the colon. The two slashes may be '/' or '\\' in any mix.
  std::wstring_view rest = url.substr(scheme.size() + 1);
  if (rest.size() < 2 || !IsSlash(rest[0]) || !IsSlash(rest[1])) return std::nullopt;
  rest.remove_prefix(2);
  // The authority ends at the first path, query or fragment character; when there is none, the
  // whole rest is the authority.
  std::wstring_view authority = rest.substr(0, rest.find_first_of(L"/\\?#"));
  if (authority.find(L'@') != std::wstring_view::npos) return std::nullopt;  // user-info hides the real host
  // Only patterns may start with "*."; the flag is reported through `wildcard` and the remaining
  // host is checked as usual. When OriginOf runs this, the star stays in the host and the host
  // check refuses it.
  if (allowWildcard && authority.substr(0, 2) == L"*.") {
    *wildcard = true;
    authority.remove_prefix(2);
  }
  return SplitAuthority(std::move(scheme), authority, defaultPort);
}
}  // namespace

std::optional<WebOrigin> OriginOf(std::wstring_view url) { return OriginOfParts(url, false, nullptr); }

std::optional<OriginPattern> ParseOriginPattern(std::wstring_view text) {
  // A pattern is an origin only: nothing after the authority but one '/'.
  if (!text.empty() && text.back() == L'/') text.remove_suffix(1);
  const size_t start = text.find(L"://");
  if (start == std::wstring_view::npos || text.find_first_of(L"/\\?#", start + 3) != std::wstring_view::npos) {
    return std::nullopt;
  }
  bool wildcard = false;
  std::optional<WebOrigin> origin = OriginOfParts(text, true, &wildcard);
  if (!origin || origin->host.front() == L'[' || (wildcard && origin->host.find(L'.') == std::wstring::npos)) {
    return std::nullopt;  // "*.com" would trust a whole top-level domain
  }
  return OriginPattern{std::move(*origin), wildcard};
}

void AddDeploymentHost(TrustedOrigins& trusted, std::wstring_view hostAndPort) {
  // Each host gets both an http and an https pattern. A host that starts with "*." parses as a
  // wildcard pattern and is dropped, so a deployment host never widens to its subdomains.
  for (const wchar_t* scheme : {L"http://", L"https://"}) {
    if (auto pattern = ParseOriginPattern(scheme + std::wstring(hostAndPort))) {
      if (!pattern->anySubdomain) trusted.push_back(std::move(*pattern));
    }
  }
}

bool AddOriginList(TrustedOrigins& trusted, std::wstring_view list) {
  bool allGood = true;
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = list.find_first_of(L";, \t\r\n", at);
    const std::wstring_view entry = list.substr(at, end == std::wstring_view::npos ? list.npos : end - at);
    if (!entry.empty()) {
      if (auto pattern = ParseOriginPattern(entry)) {
        trusted.push_back(std::move(*pattern));
      } else {
        allGood = false;
      }
    }
    if (end == std::wstring_view::npos) break;
    at = end + 1;
  }
  return allGood;
}

bool IsTrustedOrigin(std::wstring_view url, const TrustedOrigins& trusted, const std::optional<WebOrigin>& extra) {
  const std::optional<WebOrigin> origin = OriginOf(url);
  if (!origin) return false;
  // `extra` must equal the address's origin exactly, and it is tried before the list.
  if (extra && *origin == *extra) return true;
  for (const OriginPattern& pattern : trusted) {
    const WebOrigin& want = pattern.origin;
    // Scheme and port must match exactly for both kinds of pattern; only the host comparison
    // differs.
    if (origin->scheme != want.scheme || origin->port != want.port) continue;
    if (!pattern.anySubdomain) {
      if (origin->host == want.host) return true;
      continue;
    }
    const std::wstring& host = origin->host;
    // A wildcard matches only strict subdomains: the host must be longer than the pattern host
    // plus one, end with it, and have a '.' just before it. Example: "example.com" matches
    // "a.example.com" but neither "example.com" nor "badexample.com".
    if (host.size() > want.host.size() + 1 && host.compare(host.size() - want.host.size(), want.host.size(),
                                                          want.host) == 0 &&
        host[host.size() - want.host.size() - 1] == L'.') {
      return true;
    }
  }
  return false;
}

bool IsWebAddress(std::wstring_view url) {
  // Beyond having an origin, no space, control or listed character may appear anywhere, path and
  // query included.
  return OriginOf(url).has_value() && !HasBlankOrControl(url) &&
         url.find_first_of(L"\"<>^`{|}") == std::wstring_view::npos;
}

std::wstring EscapeForSystem(std::wstring_view url) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring result;
  result.reserve(url.size());
  for (wchar_t c : url) {
    // Each space and listed character becomes '%' and two uppercase hex digits of its low byte;
    // all of them are ASCII, so one byte is enough. Example: ' ' becomes "%20" and '|' becomes
    // "%7C".
    if (c == L' ' || std::wstring_view(L"\"<>^`{|}").find(c) != std::wstring_view::npos) {
      result += L'%';
      result += kHex[(c >> 4) & 0xF];
      result += kHex[c & 0xF];
    } else {
      result += c;
    }
  }
  return result;
}

// Looser than IsWebAddress: spaces and the listed characters are let through, and only control
// characters are refused.
bool IsBrowserAddress(std::wstring_view url) { return OriginOf(url).has_value() && !HasControl(url); }

bool HasWebScheme(std::wstring_view url) {
  const std::wstring scheme = SchemeOf(url);
  return scheme == L"http" || scheme == L"https";
}

bool IsControlsOwnPage(std::wstring_view url) {
  // "res://ieframe.dll/page": the library by its bare name (a path could
  // name a planted copy), in any case, followed by a page.
  constexpr std::wstring_view kPrefix = L"res://ieframe.dll/";
  // The prefix is compared lower-cased, and at least one character must follow it.
  return url.size() > kPrefix.size() && LowerAscii(url.substr(0, kPrefix.size())) == kPrefix;
}

bool IsNavigableScheme(std::wstring_view url) {
  // For http, https, about and javascript only the scheme text decides; the rest of the address
  // need not be well formed.
  const std::wstring scheme = SchemeOf(url);
  return scheme == L"http" || scheme == L"https" || scheme == L"about" || scheme == L"javascript" ||
         IsControlsOwnPage(url);
}
