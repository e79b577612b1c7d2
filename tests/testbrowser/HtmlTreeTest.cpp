// The test browser's page model: parsing, reader text, URLs and layout.
#include <gtest/gtest.h>

#include "HtmlTree.h"
#include "PageLayout.h"
#include "Text.h"
#include "UrlParts.h"

namespace {
// Each case parses a whole document, looks up one element by id and compares its reader text,
// covering entities, implied end tags, comments, script bodies, case and unclosed tags.
struct ParseCase {
  const wchar_t* html;
  const wchar_t* id;    // element whose text is checked
  const wchar_t* text;  // its InnerText
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// The streamed UTF-8 copy of the actual text makes a failing comparison of wide strings readable
// in the test output.
TEST_P(ParseTest, ElementsKeepTheirTextAsAReaderSeesIt) {
  const HtmlNodePtr root = ParseHtmlDocument(GetParam().html);
  const HtmlNodePtr element = ElementById(root, GetParam().id);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(InnerText(*element), GetParam().text) << WideToUtf8(InnerText(*element));
}

// Worked cases: in "<ul id=a><li>one<li>two</ul>" the second <li> closes the first, so the items
// come out as separate lines; "x</span>y" drops the stray end tag; "<DIV ID=A>" is not found by
// the id "a", so id values match case-sensitively while tag and attribute names do not.
INSTANTIATE_TEST_SUITE_P(
    Pages, ParseTest,
    ::testing::Values(
        ParseCase{L"<div id=a>one <b>two</b>\n  three</div>", L"a", L"one two three"},
        ParseCase{L"<p id='a'>&amp;&lt;&gt;&quot;&#20013;&#x6587;&nbsp;x&bogus;</p>", L"a", L"&<>\"中文 x&bogus;"},
        ParseCase{L"<ul id=\"a\"><li>one<li>two</ul>", L"a", L"one\ntwo"},
        ParseCase{L"<div id=a>x</span>y</div>", L"a", L"xy"},                      // stray end tag
        ParseCase{L"<div id=a>x<!-- <b>hidden</b> -->y</div>", L"a", L"xy"},        // comment
        ParseCase{L"<div id=a>one<br>two<br/>three</div>", L"a", L"one\ntwo\nthree"},
        ParseCase{L"<div id=a>x<script>var s = '</div>';</script>y</div>", L"a", L"xy"},
        ParseCase{L"<DIV ID=A>upper</DIV><div id=a>lower</div>", L"a", L"lower"},   // ids keep their case
        ParseCase{L"<p id=a>one<p id=b>two", L"a", L"one"},                        // p closes p
        ParseCase{L"<div id=a><span id=usr>玩家1</span> <span>x</span></div>", L"usr", L"玩家1"},
        ParseCase{L"<div id=a>unclosed <b>bold", L"a", L"unclosed bold"}));

// One document exercises title trimming, script extraction, bare and quoted attributes, void
// elements and href decoding at once.
TEST(HtmlTreeTest, AttributesScriptsAndTitleComeOutAsWritten) {
  const HtmlNodePtr root = ParseHtmlDocument(
      L"<!DOCTYPE html><html><head><title> 选择 &amp; 服务器 </title>"
      L"<script>function f() { return '<b>' + \"</script\"; }</script>"
      L"<script type=\"text/template\">not script</script><script src=\"x.js\"></script></head>"
      L"<body><input id=a value='x y' disabled><a href=\"/p?a=1&amp;b=2\" target=_blank>k</a></body></html>");
  EXPECT_EQ(DocumentTitle(root), L"选择 & 服务器");
  // The first script ends at the first "</script" even inside a string literal, and the
  // text/template and src-only scripts yield no block, so exactly one block comes back.
  EXPECT_EQ(ScriptBlocks(root), std::vector<std::wstring>{L"function f() { return '<b>' + \""});
  const HtmlNodePtr input = ElementById(root, L"a");
  ASSERT_NE(input, nullptr);
  // Attribute names match regardless of case; a bare attribute such as disabled reads as present
  // with an empty value, which stays distinct from nullopt for an absent one.
  EXPECT_EQ(input->Attribute(L"VALUE"), std::optional<std::wstring>(L"x y"));
  EXPECT_EQ(input->Attribute(L"disabled"), std::optional<std::wstring>(L""));
  EXPECT_TRUE(input->children.empty());  // void element
  // "a=1&b" appears only after &amp; in the href is decoded, so finding the link by it proves
  // attribute values are unescaped.
  const HtmlNodePtr link = ClickTarget(root, L"a=1&b");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Attribute(L"target"), std::optional<std::wstring>(L"_blank"));
  EXPECT_EQ(BodyOf(root)->tag, L"body");
}

TEST(HtmlTreeTest, InnerHtmlRoundTripsAndAppendChildMovesNodes) {
  const HtmlNodePtr root = ParseHtmlDocument(L"<div id=log><p title='a\"b'>x &amp; y</p></div><div id=other></div>");
  const HtmlNodePtr log = ElementById(root, L"log");
  // InnerHtml writes attributes in double quotes and re-escapes the quote and the ampersand, so
  // its output parses back to the same tree; the next step relies on that round trip to append to
  // the existing content.
  EXPECT_EQ(InnerHtml(*log), L"<p title=\"a&quot;b\">x &amp; y</p>");
  ReplaceChildren(*log, ParseHtmlFragment(InnerHtml(*log) + L"<div>z</div>"));
  EXPECT_EQ(InnerText(*log), L"x & y\nz");

  const HtmlNodePtr other = ElementById(root, L"other");
  const HtmlNodePtr moved = log->children.front();
  // AppendChild moves rather than copies: afterwards the paragraph is gone from log, which keeps
  // only "z".
  ASSERT_TRUE(AppendChild(*other, moved));
  EXPECT_EQ(InnerText(*log), L"z");
  EXPECT_EQ(InnerText(*other), L"x & y");
  // Putting a node under its own descendant would make a cycle, so AppendChild refuses it and
  // returns false.
  EXPECT_FALSE(AppendChild(*moved, other)) << "a node inside itself";
}

struct UrlCase {
  const wchar_t* base;
  const wchar_t* reference;
  const wchar_t* resolved;
};

class ResolveTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ResolveTest, LinksResolveAgainstThePage) {
  EXPECT_EQ(ResolveUrl(GetParam().base, GetParam().reference), GetParam().resolved);
}

// Worked cases: "../y" against /a/b/c drops c and b, giving /a/y; extra ".." segments stop at the
// root; "?q" keeps the path and swaps the query, "#f" keeps the query; "//o/p" takes only the
// base's scheme and drops its port; a reference with its own scheme passes through, surrounding
// spaces are trimmed, and an empty reference returns the base.
INSTANTIATE_TEST_SUITE_P(
    Links, ResolveTest,
    ::testing::Values(UrlCase{L"http://h:1/a/b?c#d", L"/x", L"http://h:1/x"},
                      UrlCase{L"http://h:1/a/b?c", L"y?z", L"http://h:1/a/y?z"},
                      UrlCase{L"http://h:1/a/b/c", L"../y", L"http://h:1/a/y"},
                      UrlCase{L"http://h:1/a/b", L"../../../y", L"http://h:1/y"},
                      UrlCase{L"http://h:1/a/b?c", L"?q", L"http://h:1/a/b?q"},
                      UrlCase{L"http://h:1/a/b?c#d", L"#f", L"http://h:1/a/b?c#f"},
                      UrlCase{L"https://h:1/a", L"//o/p", L"https://o/p"},
                      UrlCase{L"http://h:1/a", L"client://loadgame?x=1", L"client://loadgame?x=1"},
                      UrlCase{L"http://h:1/a", L" javascript:go() ", L"javascript:go()"},
                      UrlCase{L"http://h:1/a/", L"", L"http://h:1/a/"}));

// The scheme comes back lowercased, the port appears both inside host and on its own, and query
// and fragment keep their leading '?' and '#'; an address with no authority part such as
// about:blank gives nullopt.
TEST(UrlPartsTest, SplitsWhatLocationReports) {
  const std::optional<UrlParts> parts = SplitUrl(L"HTTP://127.0.0.1:8480/game/play/?server=1#top");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->scheme, L"http");
  EXPECT_EQ(parts->host, L"127.0.0.1:8480");
  EXPECT_EQ(parts->hostname, L"127.0.0.1");
  EXPECT_EQ(parts->port, L"8480");
  EXPECT_EQ(parts->path, L"/game/play/");
  EXPECT_EQ(parts->query, L"?server=1");
  EXPECT_EQ(parts->fragment, L"#top");
  EXPECT_FALSE(SplitUrl(L"about:blank"));
  EXPECT_TRUE(IsLoopbackHost(L"localhost"));
  EXPECT_FALSE(IsLoopbackHost(L"example.com"));
  EXPECT_FALSE(IsHttpUrl(L"client://loadgame"));
}

TEST(PageLayoutTest, LinesKeepLinksButtonsAndInputsApart) {
  const HtmlNodePtr root = ParseHtmlDocument(
      L"<body><h1>Title</h1><div>欢迎 <span id=usr>玩家1</span></div>"
      L"<p><a href='/a'>link one</a> and <button>go</button> <input value=v></p><script>x()</script></body>");
  // Expected lines: the heading alone, flagged heading; the div's text and span merged into one
  // run since neither is a link, button or input; then the paragraph. The script's text produces
  // no line.
  const std::vector<LayoutLine> lines = LayOutPage(BodyOf(root));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].heading);
  ASSERT_EQ(lines[1].runs.size(), 1u);
  EXPECT_EQ(lines[1].runs[0].text, L"欢迎 玩家1");
  std::vector<std::wstring> runs;
  for (const LayoutRun& run : lines[2].runs) runs.push_back(run.text);
  // Buttons show as bracketed labels and inputs as a bracketed field padded with spaces after the
  // value; plain text between them stays a run of its own.
  EXPECT_EQ(runs, (std::vector<std::wstring>{L"link one", L" and ", L"[go]", L" ", L"[v           ]"}));
  EXPECT_EQ(lines[2].runs[0].style, LayoutRun::Style::Link);
  // Runs keep their source node, so a click on a run maps back to the same node ClickTarget finds.
  EXPECT_EQ(lines[2].runs[0].node, ClickTarget(root, L"/a"));
}
}  // namespace
