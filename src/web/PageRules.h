#pragma once

#include <string>
#include <string_view>

#include "WebOrigin.h"

// The rules the portal page area applies to links, script parameters and
// its first address: pure functions of text.

// A link that opens the game window carries this text (case-sensitive).
bool IsGameLink(std::wstring_view url);

// Whether a "client=1" navigation may open the game: the address's own
// origin must be trusted, whoever asked (a frame of a trusted page can send
// the top window or a new window anywhere). Operators list game hosts.
bool IsTrustedGameLink(std::wstring_view url, const TrustedOrigins& trusted);

// Whether F9 may load `gameUrl` into the game window that was opened on
// `openedUrl`: an address our browsers load whose origin is trusted or is
// the one the game was opened on.
bool MayReloadGame(std::wstring_view gameUrl, std::wstring_view openedUrl, const TrustedOrigins& trusted);

// "OpenGame"'s parameter split at '|': game URL, a second field nobody
// reads, and the server name (which keeps any further '|').
struct OpenGameFields {
  std::wstring gameUrl;
  std::wstring second;
  std::wstring serverName;
};
OpenGameFields SplitOpenGameParameter(std::wstring_view parameter);

// A query value with the characters that would change the query escaped
// (percent-encoded UTF-8); letters, digits and "-._~" stay as they are.
std::wstring EscapeQueryValue(std::wstring_view value);

// The portal's access page for this download's uid and suid.
std::wstring AccessPageUrl(std::wstring_view host, std::wstring_view uid, std::wstring_view suid);

// What the page area shows as the signed-in user for the text of the page's
// "usr" element.
std::wstring WelcomeText(std::wstring_view userText);
