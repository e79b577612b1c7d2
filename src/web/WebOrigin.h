#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which pages and addresses the client deals with: pure functions of text.
//
// An origin is scheme (http or https), host and port. An address whose
// origin cannot be told for certain (user-info, characters a browser would
// drop or decode, a missing "//") has none, so it is never trusted and never
// leaves the client.

struct WebOrigin {
  std::wstring scheme;  // "http" or "https"
  std::wstring host;    // ASCII letters lower-cased; anything else kept as it is
  int port = 0;         // the scheme's default when the address names none

  bool operator==(const WebOrigin&) const = default;
};

// The origin of an absolute http or https address; none for anything else.
std::optional<WebOrigin> OriginOf(std::wstring_view url);

// One trusted origin, or every subdomain of a host ("https://*.example.com").
struct OriginPattern {
  WebOrigin origin;
  bool anySubdomain = false;
};

// "scheme://host[:port]" or "scheme://*.host[:port]"; none when malformed.
std::optional<OriginPattern> ParseOriginPattern(std::wstring_view text);

using TrustedOrigins = std::vector<OriginPattern>;

// Both schemes on a deployment host ("host" or "host:port"); nothing when
// the host is malformed.
void AddDeploymentHost(TrustedOrigins& trusted, std::wstring_view hostAndPort);

// Every pattern of a list separated by ';', ',' or white space; false when
// one of them is malformed (the good ones are still added).
bool AddOriginList(TrustedOrigins& trusted, std::wstring_view list);

// Whether `url` belongs to a trusted origin, or to `extra` when given (the
// game window trusts the origin of the game address it was handed).
bool IsTrustedOrigin(std::wstring_view url, const TrustedOrigins& trusted,
                     const std::optional<WebOrigin>& extra = std::nullopt);

// An absolute http or https address the system may be given (the default
// browser opens it): it has an origin and nothing that could break out of
// a command line (no space, control character or "<>^`{|}).
bool IsWebAddress(std::wstring_view url);

// `url` with a space and each of "<>^`{|} percent-encoded, as a browser
// itself sends them: a signed link keeps its meaning and becomes one word
// the system can be handed. Nothing else changes.
std::wstring EscapeForSystem(std::wstring_view url);

// An absolute http or https address one of our own browsers may load (a
// game or pay address a trusted page hands over): it has an origin and no
// control character. Spaces and '|' may stand in its path and query, as
// signed game addresses carry them; such an address never reaches a shell.
bool IsBrowserAddress(std::wstring_view url);

// Whether `url` names the http or https scheme (well formed or not).
bool HasWebScheme(std::wstring_view url);

// A page of the system browser control's own library ("res://ieframe.dll/"
// and a page, the library named without a path, in any case): its
// navigation-error and cancel pages.
bool IsControlsOwnPage(std::wstring_view url);

// Whether one of our browsers may navigate to `url` at all: http, https,
// about:, javascript: (portal pages use "javascript:" links) and the
// control's own pages; every other scheme (file:, custom protocols, other
// res: addresses, mailto:) would hand the address to something outside the
// page.
bool IsNavigableScheme(std::wstring_view url);
