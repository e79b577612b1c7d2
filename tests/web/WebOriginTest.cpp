// Which pages the client trusts and which addresses may leave it.
#include <gtest/gtest.h>

#include "WebOrigin.h"

namespace {
// SampleTrust builds the trust set most tests share: one deployment host without a port, one with
// a port, and a list as the build supplies it. The EXPECT inside records its failure against
// whichever test called it.
TrustedOrigins SampleTrust() {
  TrustedOrigins trusted;
  // A host named without a port is trusted on both http and https at each scheme's default port,
  // so 80 and 443 pass in the cases below while 8080 does not.
  AddDeploymentHost(trusted, L"portal.example.com");
  AddDeploymentHost(trusted, L"127.0.0.1:8480");
  // A leading '*.' admits subdomains but never the bare domain, and each entry keeps its own
  // scheme and port: the wildcard only on https, ads.example.org only as http on 8080.
  EXPECT_TRUE(AddOriginList(trusted, L"https://*.cdn.example.net; http://ads.example.org:8080"));
  return trusted;
}
}  // namespace

// The table below is the specification of which addresses count as the same scheme, host and port
// as a trusted origin; every row goes through one IsTrustedOrigin call.
TEST(WebOrigin, TrustedOriginsAreSchemeHostAndPort) {
  const TrustedOrigins trusted = SampleTrust();
  const struct {
    const wchar_t* url;
    bool trusted;
  } cases[] = {
      // Deployment hosts: both schemes, the default port unless one is named.
      {L"http://portal.example.com/game/s/wdAccess/?uid=1", true},
      {L"https://portal.example.com/", true},
      {L"http://portal.example.com:80/x", true},
      {L"https://portal.example.com:443", true},
      {L"http://portal.example.com:8080/", false},
      {L"http://127.0.0.1:8480/pay", true},
      {L"https://127.0.0.1:8480/pay", true},
      {L"http://127.0.0.1/", false},
      {L"http://127.0.0.1:18480/", false},
      {L"http://localhost:8480/", false},  // another name is another origin
      // Case does not matter in scheme and host.
      {L"HTTP://Portal.EXAMPLE.com/Path", true},
      // Hosts that merely look alike.
      {L"http://portal.example.com.evil.net/", false},
      {L"http://evilportal.example.com/", false},
      {L"http://portal.example.com./", false},
      {L"http://p\u043Ertal.example.com/", false},  // Cyrillic o
      {L"http://xn--prtal-5ve.example.com/", false},
      {L"http://\uFF50ortal.example.com/", false},  // full-width p
      {L"http://portal%2eexample.com/", false},
      // User-info hides the real host, whichever side names the portal.
      {L"http://portal.example.com@evil.net/", false},
      {L"http://evil.net@portal.example.com/", false},
      {L"http://portal.example.com:80@evil.net/", false},
      // A backslash ends the host as '/' does.
      {L"http:\\\\portal.example.com\\x", true},
      {L"http://evil.net\\@portal.example.com/", false},
      {L"http://evil.net\\portal.example.com/", false},
      // Not absolute web addresses at all.
      {L"portal.example.com/x", false},
      {L"//portal.example.com/x", false},
      {L"http:portal.example.com", false},
      {L"http:/portal.example.com", false},
      {L"javascript:location='http://portal.example.com/'", false},
      {L"file:///C:/portal.example.com/a.html", false},
      {L"about:blank", false},
      {L"ftp://portal.example.com/", false},
      {L"", false},
      // Characters a browser would strip or refuse.
      {L" http://portal.example.com/", false},
      {L"http://portal.example.com\t.evil.net/", false},
      {L"http://por\ntal.example.com/", false},
      // Bad ports.
      {L"http://portal.example.com:0/", false},
      {L"http://portal.example.com:65536/", false},
      {L"http://portal.example.com:80a/", false},
      {L"http://portal.example.com:000080/", false},
      // The build's list: any subdomain, never the bare domain; its own port.
      {L"https://img.cdn.example.net/a.png", true},
      {L"https://a.b.cdn.example.net/", true},
      {L"https://cdn.example.net/", false},
      {L"http://img.cdn.example.net/", false},
      {L"https://imgcdn.example.net/", false},
      {L"http://ads.example.org:8080/", true},
      {L"http://ads.example.org/", false},
  };
  // SCOPED_TRACE adds the URL to any failure message, so one bad row can be found among the many
  // that share this single EXPECT.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsTrustedOrigin(c.url, trusted), c.trusted);
  }
}

TEST(WebOrigin, TheGameWindowAlsoTrustsTheGameAddressOrigin) {
  const TrustedOrigins trusted = SampleTrust();
  // OriginOf keeps only scheme, host and port, with the explicit port 8001 as a number; path and
  // query are dropped.
  const auto game = OriginOf(L"http://s7.game.example.com:8001/play?sid=7&client=1");
  ASSERT_TRUE(game.has_value());
  EXPECT_EQ(*game, (WebOrigin{L"http", L"s7.game.example.com", 8001}));
  // The third argument adds one origin for this call only. The host differs in case and still
  // matches, but the port must be 8001: the default port 80 on the next line is refused.
  EXPECT_TRUE(IsTrustedOrigin(L"http://S7.game.example.com:8001/reload", trusted, game));
  EXPECT_FALSE(IsTrustedOrigin(L"http://s7.game.example.com/", trusted, game));
  // Without the game origin the same address is untrusted, so passing it never stores it in the
  // set.
  EXPECT_FALSE(IsTrustedOrigin(L"http://s7.game.example.com:8001/", trusted));
  // The extra origin extends the trust set rather than replacing it; the deployment host still
  // passes.
  EXPECT_TRUE(IsTrustedOrigin(L"https://portal.example.com/", trusted, game));
}

TEST(WebOrigin, MalformedListEntriesAreReportedAndSkipped) {
  TrustedOrigins trusted;
  // Both ',' and ';' separate entries, since good.example.com before the comma is kept. The
  // wildcard over a bare top-level name, the ftp scheme, a path and user-info each make an entry
  // malformed; the call then returns false but keeps the good entries.
  EXPECT_FALSE(AddOriginList(trusted, L"https://good.example.com,https://*.com;ftp://x.example.com;"
                                      L"https://bad.example.com/path;https://user@x.example.com;http://*.ok.example.com:81/"));
  // Exactly two entries survive: good.example.com on https and the *.ok.example.com wildcard on
  // http port 81.
  ASSERT_EQ(trusted.size(), 2u);
  EXPECT_TRUE(IsTrustedOrigin(L"https://good.example.com/", trusted));
  EXPECT_TRUE(IsTrustedOrigin(L"http://a.ok.example.com:81/", trusted));
  // The refused *.com wildcard added nothing, so a.com stays untrusted.
  EXPECT_FALSE(IsTrustedOrigin(L"https://a.com/", trusted));
  // An empty list, or one of only blanks and separators, has no malformed entry and so reports
  // success.
  EXPECT_TRUE(AddOriginList(trusted, L""));
  EXPECT_TRUE(AddOriginList(trusted, L" ; "));

  TrustedOrigins none;
  // AddDeploymentHost returns nothing; a host with user-info or a wildcard is dropped without
  // notice, as the still empty set shows.
  AddDeploymentHost(none, L"user@portal");
  AddDeploymentHost(none, L"*.portal.example.com");
  EXPECT_TRUE(none.empty());
}

// IsWebAddress is the strict check for addresses handed outside the client: http or https in any
// case, no user-info, and no space, quote, tab or '|' anywhere. Non-ASCII characters in host and
// path still pass.
TEST(WebOrigin, OnlyAbsoluteWebAddressesLeaveTheClient) {
  const struct {
    const wchar_t* url;
    bool web;
  } cases[] = {
      {L"http://www.example.com/news?id=42", true},
      {L"https://pay.example.com/", true},
      {L"HTTPS://Example.com", true},
      {L"http://\u4f8b\u5b50.\u4e2d\u56fd/", true},  // the default browser deals with IDN
      {L"http://www.example.com/\u65b0\u95fb", true},
      {L"file:///C:/Windows/System32/calc.exe", false},
      {L"file://server/share/a.exe", false},
      {L"\\\\server\\share\\a.exe", false},
      {L"C:\\Windows\\notepad.exe", false},
      {L"notepad.exe", false},
      {L"javascript:alert(1)", false},
      {L"mailto:a@example.com", false},
      {L"qetestlink://news/42", false},
      {L"ms-settings:", false},
      {L"about:blank", false},
      {L"http://user:pw@example.com/", false},
      {L"http://example.com/\" --kiosk", false},
      {L"http://example.com/ a", false},
      {L"http://example.com/play?sig=a|b", false},
      {L"http://example.com/play?a=1\tb", false},
      {L"http://", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsWebAddress(c.url), c.web);
  }
}

// Our own browsers take what a signed game address carries; the origin is
// still told from the authority alone.
TEST(WebOrigin, OurBrowsersTakeAnyAbsoluteWebAddress) {
  // Each row is checked against both predicates: browser is the expected IsBrowserAddress result,
  // shell the expected IsWebAddress result.
  const struct {
    const wchar_t* url;
    bool browser;
    bool shell;
  } cases[] = {
      {L"http://g.example.com/play?sig=a|b&name=a b", true, false},
      {L"https://g.example.com/play?x={\"k\":\"<v>\"}^`", true, false},
      {L"http://g.example.com/a b/c#x y", true, false},
      {L"http://g.example.com/play?sid=7", true, true},
      {L"http://g.example.com/play?a=1\tb", false, false},
      {L"http://g.example.com/play?a=1\r\nX: y", false, false},
      {L"http://g.example.com /play", false, false},
      {L"http://g.exa mple.com/play", false, false},
      {L" http://g.example.com/play", false, false},
      {L"http://user@g.example.com/play?a b", false, false},
      {L"http://g.example.com|evil/", false, false},
      {L"javascript:go('http://g/ a')", false, false},
      {L"file:///C:/a b.html", false, false},
      {L"//g.example.com/play?a b", false, false},
      {L"", false, false},
  };
  // Only the plain sid=7 row passes both. IsBrowserAddress admits spaces, quotes, braces and '|'
  // after the host, but refuses control characters anywhere, a space or '|' in the authority,
  // leading blanks, user-info, scheme-relative addresses and non-web schemes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsBrowserAddress(c.url), c.browser);
    EXPECT_EQ(IsWebAddress(c.url), c.shell);
  }
  // A space in the query changes nothing about whose page it is.
  const TrustedOrigins trusted = SampleTrust();
  // Spaces and '|' in the query do not stop IsTrustedOrigin from judging the authority, and a
  // look-alike host is still refused with the same query.
  EXPECT_TRUE(IsTrustedOrigin(L"http://portal.example.com/pay?o=1 2|3", trusted));
  EXPECT_FALSE(IsTrustedOrigin(L"http://portal.example.com.evil.net/pay?o=1 2", trusted));
}

// IsNavigableScheme admits http, https, about and javascript in any case. For res: it admits only
// the authority ieframe.dll, by that bare name in any case, followed by '/' and a non-empty path.
// Full paths, other modules, percent-encoding and look-alike names are refused.
TEST(WebOrigin, OurBrowsersNavigateOnlyToWebAboutAndScriptAddresses) {
  const struct {
    const wchar_t* url;
    bool navigable;
  } cases[] = {
      {L"http://a/", true},
      {L"HTTPS://a/", true},
      {L"about:blank", true},
      {L"javascript:void(0)", true},
      {L"JavaScript:go()", true},
      {L"file:///C:/a.html", false},
      {L"client://loadgame", false},
      // The control's own error and cancel pages, and nothing else of res:.
      {L"res://ieframe.dll/navcancl.htm", true},
      {L"res://ieframe.dll/http_404.htm#http://a/x", true},
      {L"RES://IEFrame.DLL/dnserrordiagoff.htm", true},
      {L"res://ieframe.dll/23/123", true},
      {L"res://ieframe.dll/", false},
      {L"res://ieframe.dll", false},
      {L"res://ieframe.dll.evil/x.htm", false},
      {L"res://ieframe.dllx/x.htm", false},
      {L"res://xieframe.dll/x.htm", false},
      {L"res://c:\\windows\\system32\\ieframe.dll/x.htm", false},
      {L"res://c:\\downloads\\ieframe.dll/x.htm", false},
      {L"res://ieframe%2edll/x.htm", false},
      {L"res://shdoclc.dll/dnserror.htm", false},
      {L"res://mshtml.dll/about.htm", false},
      {L"res://C:\\game\\evil.dll/x.htm", false},
      {L"res:ieframe.dll/x.htm", false},
      {L"mailto:a@b", false},
      {L"vbscript:msgbox(1)", false},
      {L"C:\\a.html", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsNavigableScheme(c.url), c.navigable);
  }
}

// What the system is handed: the characters that would split or quote a
// command line are percent-encoded; what cannot be an address stays refused.
TEST(WebOrigin, SignedLinksReachTheSystemEncoded) {
  // The escaped column holds the exact expected output; a null entry means the escaped result must
  // still fail IsWebAddress.
  const struct {
    const wchar_t* url;
    const wchar_t* escaped;  // null: still no address for the system
  } cases[] = {
      {L"http://g.example.com/play?sig=a|b&name=a b", L"http://g.example.com/play?sig=a%7Cb&name=a%20b"},
      {L"https://g.example.com/play?x={\"k\":\"<v>\"}^`",
       L"https://g.example.com/play?x=%7B%22k%22:%22%3Cv%3E%22%7D%5E%60"},
      {L"http://g.example.com/a b/c#x y", L"http://g.example.com/a%20b/c#x%20y"},
      {L"http://g.example.com/play?sid=7&p=%7C", L"http://g.example.com/play?sid=7&p=%7C"},
      {L"http://g.example.com/play?a=1\tb", nullptr},
      {L"http://g.example.com /play", nullptr},
      {L"http://g.example.com|evil/", nullptr},
      {L"file:///C:/a b.html", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // EscapeForSystem percent-encodes the query and path characters that IsWebAddress refuses: '|'
    // becomes %7C and a space %20, while ':' and an existing %7C are left as they are. A bad
    // authority, a tab or a file address must stay refused.
    const std::wstring escaped = EscapeForSystem(c.url);
    EXPECT_EQ(IsWebAddress(escaped), c.escaped != nullptr);
    if (c.escaped) {
      EXPECT_EQ(escaped, c.escaped);
    }
  }
}
