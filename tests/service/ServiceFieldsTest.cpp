// The pure parts of customer service: "ShowIM" fields, the heartbeat
// address and the VIP window's title rule.
#include <gtest/gtest.h>

#include "HeartbeatUrl.h"
#include "ServiceFields.h"
#include "Text.h"
#include "VipTitle.h"

// Fields are the text before each bar, taken in order; missing ones come back empty. For example
// "||x||" gives two empty fields, then "x", then four empty ones.
TEST(SplitImParameter, FieldsEndAtEachBar) {
  struct Case {
    const wchar_t* parameter;
    ServiceFields fields;
  };
  const Case cases[] = {
      {L"a|b|c|d|e|f|g|", {L"a", L"b", L"c", L"d", L"e", L"f", L"g"}},
      // Text after the last bar is never used.
      {L"a|b|c|d|e|f|g", {L"a", L"b", L"c", L"d", L"e", L"f", L""}},
      {L"a|b", {L"a", L"", L"", L"", L"", L"", L""}},
      {L"|", {L"", L"", L"", L"", L"", L"", L""}},
      {L"||x||", {L"", L"", L"x", L"", L"", L"", L""}},
      // More than seven fields: the rest is ignored.
      {L"1|2|3|4|5|6|7|8|9|", {L"1", L"2", L"3", L"4", L"5", L"6", L"7"}},
      {L"\u4F60|\u597D|", {L"\u4F60", L"\u597D", L"", L"", L"", L"", L""}},
  };
  // The ASSERT guards the dereference and stops at the first case without a value; each failure
  // message names its parameter.
  for (const Case& c : cases) {
    const auto fields = SplitImParameter(c.parameter);
    ASSERT_TRUE(fields.has_value()) << WideToUtf8(c.parameter);
    EXPECT_EQ(*fields, c.fields) << WideToUtf8(c.parameter);
  }
}

// Only a parameter with at least one bar yields fields; the empty string and plain text yield
// none.
TEST(SplitImParameter, NoBarMeansNoService) {
  EXPECT_FALSE(SplitImParameter(L"").has_value());
  EXPECT_FALSE(SplitImParameter(L"abc").has_value());
}

// The second field is checked by converting back to wide text rather than by its bytes, so the
// test holds under any ANSI code page; an empty field stays empty.
TEST(SplitImParameter, FieldsTravelInTheAnsiCodePage) {
  // "café": one byte for é in the single-byte code pages, two in GBK.
  const ServiceFields fields = {L"t", L"caf\u00E9", L"", L"", L"", L"", L""};
  const AnsiServiceFields ansi = ToAnsiFields(fields);
  EXPECT_EQ(ansi[0], "t");
  EXPECT_EQ(AnsiToWide(ansi[1]), L"caf\u00E9");
  EXPECT_TRUE(ansi[2].empty());
}

// The host goes in as given, port included, and empty fields still keep their keys, ending in
// "type=cs".
TEST(HeartbeatUrl, PlainFieldsGiveTheRequestUnchanged) {
  EXPECT_EQ(HeartbeatUrl(L"www.example.com", "10001", "313", "88"),
            L"http://www.example.com/?m=game&c=heartbeat&userid=10001&g_id=313&f_id=88&type=cs");
  EXPECT_EQ(HeartbeatUrl(L"127.0.0.1:8480", "", "", ""),
            L"http://127.0.0.1:8480/?m=game&c=heartbeat&userid=&g_id=&f_id=&type=cs");
}

// By these cases, letters, digits and "-_.~" pass unchanged and every other byte becomes "%" plus
// two uppercase hex digits: "a b" gives "a%20b" and "+" gives "%2B".
TEST(HeartbeatUrl, CharactersThatWouldChangeTheQueryAreEncoded) {
  struct Case {
    std::string value;
    std::string encoded;
  };
  const Case cases[] = {
      {"a&type=x", "a%26type%3Dx"}, {"a b", "a%20b"},       {"50%", "50%25"},
      {"x#y", "x%23y"},             {"1+1", "1%2B1"},       {"\xC4\xE3", "%C4%E3"},  // ANSI bytes
      {"a\r\nb", "a%0D%0Ab"},       {"A-z_0.9~", "A-z_0.9~"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeQueryValue(c.value), c.encoded) << c.value;
  // The "&f_id=1" inside the user id stays within that value, so the query keeps a single f_id
  // key.
  EXPECT_EQ(HeartbeatUrl(L"h", "u&f_id=1", "g", "f"),
            L"http://h/?m=game&c=heartbeat&userid=u%26f_id%3D1&g_id=g&f_id=f&type=cs");
}

// A 300-character value is not cut: all three appear whole in the address.
TEST(HeartbeatUrl, LongFieldsAreKeptWhole) {
  const std::string longId(300, '7');
  const std::wstring url = HeartbeatUrl(L"h", longId, longId, longId);
  EXPECT_EQ(url, L"http://h/?m=game&c=heartbeat&userid=" + std::wstring(300, L'7') + L"&g_id=" +
                     std::wstring(300, L'7') + L"&f_id=" + std::wstring(300, L'7') + L"&type=cs");
}

// The status is the text between the first and second bars. When it begins with the online text,
// the title is the chat form; otherwise, including a leading space, it is the name plus the
// offline text. A name containing "undefined" is replaced by the fixed text in the cases.
TEST(VipTitle, ReportsBecomeTitles) {
  struct Case {
    const wchar_t* report;
    const wchar_t* title;
    bool offline;
  };
  const Case cases[] = {
      {L"N|\u5728\u7EBF|sig", L"\u6211\u6B63\u5728\u548C[N]\u804A\u5929", false},
      {L"N|\u5728\u7EBF\u5FD9\u788C|", L"\u6211\u6B63\u5728\u548C[N]\u804A\u5929", false},  // begins with 在线
      {L"N|\u79BB\u7EBF|sig", L"N[\u79BB\u7EBF]", true},
      {L"N| \u5728\u7EBF|sig", L"N[\u79BB\u7EBF]", true},  // a space first: offline
      {L"N|x\u5728\u7EBF|", L"N[\u79BB\u7EBF]", true},
      {L"undefined|\u5728\u7EBF|", L"\u6211\u6B63\u5728\u548C[\u5BA2\u670D\u4E0D\u5728\u7EBF]\u804A\u5929", false},
      {L"xundefinedx|\u79BB\u7EBF|", L"\u5BA2\u670D\u4E0D\u5728\u7EBF[\u79BB\u7EBF]", true},
      // The status ends at a bar; without one it is empty, hence offline.
      {L"N|\u5728\u7EBF", L"N[\u79BB\u7EBF]", true},
      {L"|\u5728\u7EBF|", L"\u6211\u6B63\u5728\u548C[]\u804A\u5929", false},
  };
  for (const Case& c : cases) {
    const auto title = TitleFromTopInfo(c.report);
    ASSERT_TRUE(title.has_value()) << WideToUtf8(c.report);
    EXPECT_EQ(title->text, c.title) << WideToUtf8(c.report);
    EXPECT_EQ(title->offline, c.offline) << WideToUtf8(c.report);
  }
}

// Without a bar, no title is returned, so the window's current title is kept.
TEST(VipTitle, ReportsWithoutBarChangeNothing) {
  EXPECT_FALSE(TitleFromTopInfo(L"").has_value());
  EXPECT_FALSE(TitleFromTopInfo(L"N \u5728\u7EBF").has_value());
}
