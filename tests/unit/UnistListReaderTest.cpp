// Reading "Unist.xml" as the installer writes it, and whatever else may be
// found in its place.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "InstallRegistration.h"
#include "TempFolder.h"
#include "UnistListReader.h"

namespace {
// Turns a read result into one string so a single EXPECT_EQ checks every item and their order; an
// empty optional becomes "<unreadable>", which keeps a failed read apart from a list that was
// read. For example, one item {L"qe", 9} shows as "[qe|9]".
std::wstring Show(const std::optional<std::vector<__UNISTINFO>>& items) {
  if (!items) return L"<unreadable>";
  std::wstring text;
  for (const __UNISTINFO& item : *items) text += L"[" + item.name + L"|" + std::to_wstring(item.type) + L"]";
  return text;
}

// Repeats the same Node element `count` times so a case can set the item count exactly; Nodes(2)
// reads back as "[qe|9][qe|9]".
std::string Nodes(int count) {
  std::string nodes;
  for (int i = 0; i < count; ++i) nodes += "<Node><Name>qe</Name><Type>9</Type></Node>";
  return nodes;
}
}  // namespace

TEST(UnistListReader, ReadsTheListTheInstallerWrites) {
  TempFolder folder;
  const std::wstring install = folder.Path();
  // The items cover a path with non-ASCII folders, a path under the install folder itself, and a
  // name holding &, <, > and quotes, so writing and reading must escape and restore XML markup
  // characters for the strings to match.
  const UnistList written = {
      {L"C:\\users\\p\\Start Menu\\程序\\Sablor\\Sablor\\卸载Sablor.lnk", 3},
      {L"qe", 9},
      {install + L"unist", 4},
      {L"Sablor", 5},
      {L"12345", 8},
      {L"a & b <c> \"d\"", 3},
  };
  ASSERT_TRUE(WriteUnistXml(install, written));
  // The list is read from the "unist" subfolder of the install folder; the expected string is
  // built from the same items, so a lost, reordered or altered entry shows up.
  const auto read = ReadUnistList(install + L"unist\\Unist.xml");
  std::wstring expected;
  for (const __UNISTINFO& item : written) expected += L"[" + item.name + L"|" + std::to_wstring(item.type) + L"]";
  EXPECT_EQ(Show(read), expected);
}

TEST(UnistListReader, DamagedOrForeignContentGivesAClearResult) {
  struct Case {
    const char* what;
    std::string content;
    std::wstring expected;
  };
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // Per the expectations, a document with no Node items counts as unreadable rather than as an
  // empty list, and so do 1001 items, while two read normally. A Type that is not a non-negative
  // number, or is missing, reads as -1, and a missing Name reads as empty, but the item is kept.
  const Case cases[] = {
      {"empty file", "", L"<unreadable>"},
      {"not XML", "this is not a list", L"<unreadable>"},
      {"cut short", head + "<unist><Node><Name>qe</Name>", L"<unreadable>"},
      {"other root", head + "<list>" + Nodes(1) + "</list>", L"<unreadable>"},
      {"no items", head + "<unist/>", L"<unreadable>"},
      {"only foreign elements", head + "<unist><Item/></unist>", L"<unreadable>"},
      {"too many items", head + "<unist>" + Nodes(1001) + "</unist>", L"<unreadable>"},
      {"just enough items", head + "<unist>" + Nodes(2) + "</unist>", L"[qe|9][qe|9]"},
      {"wrong types", head +
                          "<unist><Node><Name>a</Name><Type>three</Type></Node>"
                          "<Node><Name>b</Name><Type>-3</Type></Node>"
                          "<Node><Name>c</Name></Node>"
                          "<Node><Type>3</Type></Node></unist>",
       L"[a|-1][b|-1][c|-1][|3]"},
      {"foreign elements and comments skipped", head + "<unist><!-- x --><Other/><Node><Name>qe</Name><Type>7</Type>"
                                                        "</Node></unist>",
       L"[qe|7]"},
      {"Chinese names in UTF-8", head + "<unist><Node><Name>\xE5\x8D\xB8\xE8\xBD\xBD</Name><Type>5</Type></Node></unist>",
       L"[卸载|5]"},
  };
  // Each case gets its own folder so no file is left over from the one before, and the case label
  // is streamed so a failure names its case.
  for (const Case& c : cases) {
    TempFolder folder;
    const std::wstring file = folder / L"Unist.xml";
    ASSERT_TRUE(WriteFileBytes(file, c.content));
    EXPECT_EQ(Show(ReadUnistList(file)), c.expected) << c.what;
  }
}

TEST(UnistListReader, MissingHugeOrFolderIsUnreadable) {
  TempFolder folder;
  EXPECT_FALSE(ReadUnistList(folder / L"absent.xml").has_value());
  EXPECT_FALSE(ReadUnistList(folder.Path()).has_value());
  // The name alone is kMaxUnistListBytes long, so the markup around it pushes the file past that
  // size; the test expects this to be refused, not read in part.
  std::string huge = "<?xml version=\"1.0\"?><unist><Node><Name>";
  huge += std::string(kMaxUnistListBytes, 'x');
  huge += "</Name><Type>3</Type></Node></unist>";
  ASSERT_TRUE(WriteFileBytes(folder / L"huge.xml", huge));
  EXPECT_FALSE(ReadUnistList(folder / L"huge.xml").has_value());
}
