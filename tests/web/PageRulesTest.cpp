/*
 * Checks the page rules as pure functions on literal text, so no window, browser or registry is
 * involved. The rules cover four things. An OpenGame parameter is split on '|' into address,
 * second field and server name. Game links are recognised by their "client=1" text. Game links and
 * F9 reloads are allowed only for origins added to a TrustedOrigins set, or for the origin of the
 * game already opened. The access page address is built with its query values percent-escaped.
 */
#include <gtest/gtest.h>

#include "PageRules.h"

// The parameter is split at its first bars only. "a|b|c|d" gives url "a", second "b", and server
// "c|d" with the extra bar kept. With a single bar, as in "a|c", the second field stays empty and
// the rest is the server. So the server name is always the text after the last split point that
// was used.
TEST(PageRules, OpenGameParameterSplitsIntoUrlAndServer) {
  const struct {
    const wchar_t* parameter;
    const wchar_t* url;
    const wchar_t* second;
    const wchar_t* server;
  } cases[] = {
      {L"a|b|c", L"a", L"b", L"c"},
      {L"a|b|c|d", L"a", L"b", L"c|d"},
      {L"a|c", L"a", L"", L"c"},
      {L"a", L"a", L"", L""},
      {L"", L"", L"", L""},
      {L"|s", L"", L"", L"s"},
      {L"a||", L"a", L"", L""},
      {L"http://g/?x=1&client=1|\u7535\u4fe1\u4e00\u533a", L"http://g/?x=1&client=1", L"", L"\u7535\u4fe1\u4e00\u533a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    const OpenGameFields fields = SplitOpenGameParameter(c.parameter);
    EXPECT_EQ(fields.gameUrl, c.url);
    EXPECT_EQ(fields.second, c.second);
    EXPECT_EQ(fields.serverName, c.server);
  }
}

// The "client=1" check is a case-sensitive substring test, not a parse of the query. That is why
// "client=12" counts, while "CLIENT=1" and "client=0" do not.
TEST(PageRules, GameLinksCarryClientEqualsOneExactly) {
  EXPECT_TRUE(IsGameLink(L"http://h/play?sid=3&client=1"));
  EXPECT_TRUE(IsGameLink(L"http://h/play?client=12"));  // a contained text, as the portal marks it
  EXPECT_FALSE(IsGameLink(L"http://h/play?CLIENT=1"));
  EXPECT_FALSE(IsGameLink(L"http://h/play?client=0"));
  EXPECT_FALSE(IsGameLink(L""));
}

// A "client=1" address opens the game only on a trusted origin, whatever
// page or frame asked for it.
TEST(PageRules, GameLinksOpenTheGameOnlyOnATrustedOrigin) {
  TrustedOrigins trusted;
  AddDeploymentHost(trusted, L"portal.example.com");
  ASSERT_TRUE(AddOriginList(trusted, L"https://*.game.example.com"));
  const struct {
    const wchar_t* url;
    bool opens;
  } cases[] = {
      {L"http://portal.example.com/game/play/?server=1&client=1", true},
      {L"https://s7.game.example.com/play?sid=7&client=1", true},
      {L"https://a.s7.game.example.com/play?client=1&sig=a|b c", true},
      {L"https://s7.game.example.com/play?sid=7", false},  // not a game link
      {L"https://game.example.com/play?client=1", false},  // the listed host's subdomains only
      {L"http://s7.game.example.com/play?client=1", false},  // another scheme, another origin
      {L"https://s7.game.example.com:8443/play?client=1", false},
      {L"https://stranger.example/?client=1", false},
      {L"https://s7.game.example.com.stranger.example/?client=1", false},
      {L"https://stranger.example/?to=https://s7.game.example.com/&client=1", false},
      {L"https://portal.example.com@stranger.example/?client=1", false},
      {L"file:///C:/portal.example.com/?client=1", false},
      {L"javascript:location='http://portal.example.com/?client=1'", false},
  };
  // Each case must pass both the game link test and an origin match taken from the parsed host. A
  // listed host name appearing elsewhere in the address does not count: as a suffix, in the query,
  // before '@', in a file path or inside script text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsTrustedGameLink(c.url, trusted), c.opens);
  }
}

TEST(PageRules, F9ReloadsOnlyATrustedOrTheOpenedGamesOrigin) {
  TrustedOrigins trusted;
  AddDeploymentHost(trusted, L"portal.example.com");
  ASSERT_TRUE(AddOriginList(trusted, L"https://*.game.example.com"));
  // The opened game sits on an origin that is not in the list. It is http, host
  // s9.unlisted.example.net, port 8001. Reloads of that exact origin are allowed even without
  // "client=1".
  const wchar_t* opened = L"http://s9.unlisted.example.net:8001/play?sig=a|b";
  const struct {
    const wchar_t* url;
    bool reloads;
  } cases[] = {
      {L"http://s9.unlisted.example.net:8001/play?sig=a|b", true},
      {L"http://S9.unlisted.example.net:8001/other?x=1 2", true},
      {L"https://s1.game.example.com/play?client=1", true},
      {L"http://portal.example.com/game/play/?server=2&client=1", true},
      {L"http://s9.unlisted.example.net/play", false},
      {L"https://stranger.example/?client=1", false},
      {L"file:///C:/x.html", false},
      {L"", false},
  };
  // The host is compared ignoring case ("S9" matches), and the path and query are ignored. The
  // port must match, however, so the same host without ":8001" is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(MayReloadGame(c.url, opened, trusted), c.reloads);
  }
  // With no opened game, only the listed origins can allow a reload.
  EXPECT_FALSE(MayReloadGame(L"https://stranger.example/?client=1", L"", trusted));
}

// AccessPageUrl puts the host before a fixed path and escapes uid and suid. For example,
// "1&suid=9" becomes "1%26suid%3D9", so it cannot add a second suid. Unreserved "-._~" stay as
// they are. Each non-ASCII character becomes its UTF-8 bytes, three escapes per character here.
TEST(PageRules, AccessPageKeepsDigitsAndEscapesWhatWouldChangeTheQuery) {
  EXPECT_EQ(AccessPageUrl(L"127.0.0.1:8480", L"12345", L"678"),
            L"http://127.0.0.1:8480/game/s/wdAccess/?name=qe&uid=12345&suid=678");
  EXPECT_EQ(AccessPageUrl(L"h", L"", L""), L"http://h/game/s/wdAccess/?name=qe&uid=&suid=");
  EXPECT_EQ(AccessPageUrl(L"h", L"1&suid=9", L"2#x y%"),
            L"http://h/game/s/wdAccess/?name=qe&uid=1%26suid%3D9&suid=2%23x%20y%25");
  EXPECT_EQ(EscapeQueryValue(L"\u7528\u6237-a.b_c~"), L"%E7%94%A8%E6%88%B7-a.b_c~");
  EXPECT_EQ(WelcomeText(L"Tom"), L"\u6b22\u8fceTom");
}
