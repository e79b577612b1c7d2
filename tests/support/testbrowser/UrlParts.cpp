/*
 * Splits and resolves hierarchical URLs held as wide strings, using no system URL library.
 * SchemeOf finds the scheme. SplitUrl uses it, requires "://", and then cuts out host, port,
 * fragment, query and path in that order. ResolveUrl trims the reference, returns it as-is when it
 * is already absolute or the base cannot be split, and otherwise joins it to the base and
 * normalises the path with RemoveDotSegments. IsHttpUrl and IsLoopbackHost are checks built on
 * these results.
 */
#include "UrlParts.h"

#include <cwctype>
#include <vector>

#include "HtmlTree.h"

namespace {
// Expects a path starting with '/'. ".." drops the previous segment but never climbs above the
// root, and "." is dropped. When the dot segment is the last one, an empty segment is kept so that
// the trailing '/' survives: "/a/b/../c/." becomes segments a, c, "" and then "/a/c/".
std::wstring RemoveDotSegments(std::wstring_view path) {
  std::vector<std::wstring> segments;
  size_t start = 1;  // the path begins with '/'
  // Using <= lets a trailing '/' produce a final empty segment, so "/a/" stays "/a/" and "/" stays
  // "/".
  while (start <= path.size()) {
    size_t end = path.find(L'/', start);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment == L"..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (segment == L".") {
      if (last) segments.emplace_back();
    } else {
      segments.emplace_back(segment);
    }
    start = end + 1;
  }
  std::wstring out;
  for (const std::wstring& segment : segments) out += L"/" + segment;
  // An empty input path never enters the loop and would give "", so the root is returned instead.
  return out.empty() ? L"/" : out;
}

std::wstring WithoutFragment(std::wstring_view url) {
  const size_t hash = url.find(L'#');
  return std::wstring(url.substr(0, hash));
}
}  // namespace

std::wstring SchemeOf(std::wstring_view url) {
  for (size_t i = 0; i < url.size(); ++i) {
    const wchar_t c = url[i];
    if (c == L':') return i > 0 ? ToLower(url.substr(0, i)) : std::wstring();
    const bool allowed = std::iswalpha(c) || (i > 0 && (std::iswdigit(c) || c == L'+' || c == L'-' || c == L'.'));
    if (!allowed) return {};
  }
  return {};
}

std::optional<UrlParts> SplitUrl(std::wstring_view url) {
  UrlParts parts;
  parts.scheme = SchemeOf(url);
  // A scheme with no "://" after it, such as "about:blank" or "mailto:x", is not hierarchical and
  // is rejected.
  if (parts.scheme.empty() || url.substr(parts.scheme.size(), 3) != L"://") return std::nullopt;
  std::wstring_view rest = url.substr(parts.scheme.size() + 3);
  const size_t hostEnd = rest.find_first_of(L"/?#");
  parts.host = ToLower(rest.substr(0, hostEnd));
  rest = hostEnd == std::wstring_view::npos ? std::wstring_view() : rest.substr(hostEnd);
  // The port is split off at the last ':' unless a ']' follows it. So "[::1]" stays whole as the
  // hostname, while "[::1]:8080" gives hostname "[::1]" and port "8080".
  const size_t colon = parts.host.rfind(L':');
  if (colon != std::wstring::npos && parts.host.find(L']', colon) == std::wstring::npos) {
    parts.hostname = parts.host.substr(0, colon);
    parts.port = parts.host.substr(colon + 1);
  } else {
    parts.hostname = parts.host;
  }
  // The fragment is cut before the query, so a '?' inside "#a?b" stays in the fragment. The host
  // is lowercased but the path keeps its case.
  const size_t hash = rest.find(L'#');
  if (hash != std::wstring_view::npos) {
    parts.fragment = rest.substr(hash);
    rest = rest.substr(0, hash);
  }
  const size_t question = rest.find(L'?');
  if (question != std::wstring_view::npos) {
    parts.query = rest.substr(question);
    rest = rest.substr(0, question);
  }
  parts.path = rest.empty() ? L"/" : std::wstring(rest);
  return parts;
}

std::wstring ResolveUrl(std::wstring_view base, std::wstring_view reference) {
  std::wstring_view ref = reference;
  while (!ref.empty() && std::iswspace(ref.front())) ref.remove_prefix(1);
  while (!ref.empty() && std::iswspace(ref.back())) ref.remove_suffix(1);
  if (!SchemeOf(ref).empty()) return std::wstring(ref);
  const std::optional<UrlParts> parts = SplitUrl(base);
  if (!parts) return std::wstring(ref);
  const std::wstring origin = parts->scheme + L"://" + parts->host;
  if (ref.empty()) return WithoutFragment(base);
  if (ref.substr(0, 2) == L"//") return parts->scheme + L":" + std::wstring(ref);
  if (ref.front() == L'#') return WithoutFragment(base) + std::wstring(ref);
  if (ref.front() == L'?') return origin + parts->path + std::wstring(ref);
  std::wstring_view tail = ref;
  std::wstring suffix;
  const size_t extra = tail.find_first_of(L"?#");
  if (extra != std::wstring_view::npos) {
    suffix = tail.substr(extra);
    tail = tail.substr(0, extra);
  }
  std::wstring path;
  if (!tail.empty() && tail.front() == L'/') {
    path = tail;
  } else {
    path = parts->path.substr(0, parts->path.rfind(L'/') + 1) + std::wstring(tail);
  }
  // The query and fragment split off earlier are appended after normalisation, so dots inside them
  // are left as they are.
  return origin + RemoveDotSegments(path) + suffix;
}

bool IsHttpUrl(std::wstring_view url) {
  const std::wstring scheme = SchemeOf(url);
  return (scheme == L"http" || scheme == L"https") && SplitUrl(url).has_value();
}

bool IsLoopbackHost(std::wstring_view hostname) {
  // The comparison is exact, so it expects the lowercased hostname SplitUrl produces, with an IPv6
  // literal still in brackets.
  return hostname == L"127.0.0.1" || hostname == L"localhost" || hostname == L"[::1]";
}
