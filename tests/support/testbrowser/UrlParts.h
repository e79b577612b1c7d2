#pragma once

#include <optional>
#include <string>
#include <string_view>

// The parts of a hierarchical URL ("scheme://host[:port]/path?query#fragment").
struct UrlParts {
  std::wstring scheme;    // lower case, without ':'
  std::wstring host;      // with the port when one is given
  std::wstring hostname;  // without the port
  std::wstring port;      // "" when none is given
  std::wstring path;      // "/" at least
  std::wstring query;     // with its '?', or ""
  std::wstring fragment;  // with its '#', or ""
};

// nullopt for URLs without "scheme://" (e.g. "about:blank", "javascript:...").
std::optional<UrlParts> SplitUrl(std::wstring_view url);
// The scheme of an absolute URL, lower case; "" when the text has none.
std::wstring SchemeOf(std::wstring_view url);
// `reference` (as a link or script gives it) made absolute against `base`.
std::wstring ResolveUrl(std::wstring_view base, std::wstring_view reference);
bool IsHttpUrl(std::wstring_view url);
// Pages may come only from this machine.
bool IsLoopbackHost(std::wstring_view hostname);
