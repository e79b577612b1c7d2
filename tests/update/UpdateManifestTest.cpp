/*
 * Checks the update manifest parser, which reads newline-separated key=value lines with four
 * required keys, version, size, sha256 and url, each present exactly once. The accepted cases show
 * how freely a publisher may lay the text out. The rejected cases pin down the byte-level rules:
 * no CR, no NUL, no tab in a value, valid UTF-8, a size cap and a limit on total length. The last
 * test covers ClientVersion parsing and ordering, which the version field relies on.
 */
#include "UpdateManifest.h"

#include <gtest/gtest.h>

#include <string>

#include "ClientVersion.h"

using namespace std::string_literals;

namespace {

// 64 lower-case hex digits, the only form in which a sha256 value is accepted.
const std::string kHash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kGood = "version=1.1.5.2\nsize=1234\nsha256=" + kHash + "\nurl=qe.exe\n";

// Replaces only the first match. from must occur in text, because std::string::replace throws
// std::out_of_range when find returns npos.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

}  // namespace

TEST(UpdateManifest, ReadsEveryField) {
  const auto manifest = ParseUpdateManifest(kGood);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->version, (ClientVersion{{1, 1, 5, 2}}));
  EXPECT_EQ(manifest->size, 1234u);
  // The digest is read two hex digits per byte from the left. kHash begins 01 23 45 67 89 ab cd
  // ef, so byte 0 is 0x01 and byte 7 is 0xef, and the pattern repeats every 8 bytes through byte
  // 31.
  EXPECT_EQ(manifest->sha256[0], 0x01);
  EXPECT_EQ(manifest->sha256[7], 0xef);
  EXPECT_EQ(manifest->sha256[31], 0xef);
  EXPECT_EQ(manifest->url, "qe.exe");
}

TEST(UpdateManifest, AcceptsWhatAPublisherMayWrite) {
  struct Case {
    const char* what;
    std::string bytes;
    uint64_t size;
    std::string url;
  };
  // Lines may come in any order, blank lines and a missing final LF are allowed, and unknown keys
  // are ignored. A value is everything after the first '='. 33554432 (32 MiB) is the largest size
  // accepted.
  const Case cases[] = {
      {"keys in another order", "url=http://h/x/qe.exe\nsha256=" + kHash + "\nsize=7\nversion=0.0.0.0\n", 7,
       "http://h/x/qe.exe"},
      {"unknown keys ignored", "notes=fixes\n" + kGood + "channel=\n", 1234, "qe.exe"},
      {"no LF after the last line", kGood.substr(0, kGood.size() - 1), 1234, "qe.exe"},
      {"empty lines", std::string("\n").append(Replace(kGood, "\nurl", "\n\nurl")) + "\n", 1234, "qe.exe"},
      {"size at the cap", Replace(kGood, "size=1234", "size=33554432"), 33554432, "qe.exe"},
      {"leading zeros in the size", Replace(kGood, "size=1234", "size=0001234"), 1234, "qe.exe"},
      {"a value holding '='", Replace(kGood, "url=qe.exe", "url=qe.exe?a=b"), 1234, "qe.exe?a=b"},
      {"UTF-8 in an unknown key", kGood + "notes=\xE4\xBF\xAE\xE5\xA4\x8D\n", 1234, "qe.exe"},
  };
  for (const Case& c : cases) {
    const auto manifest = ParseUpdateManifest(c.bytes);
    ASSERT_TRUE(manifest) << c.what;
    EXPECT_EQ(manifest->size, c.size) << c.what;
    EXPECT_EQ(manifest->url, c.url) << c.what;
  }
}

TEST(UpdateManifest, RejectsAnythingElse) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The cases built with the s suffix keep their embedded NUL bytes; without it the text would end
  // at the first NUL. Keys are case-sensitive and spaces are not trimmed, so 'Version=' does not
  // supply the version and 'size = 1234' fails. A manifest longer than 4 KiB fails even when the
  // extra bytes are only an unknown key.
  const Case cases[] = {
      {"empty", ""},
      {"version missing", Replace(kGood, "version=1.1.5.2\n", "")},
      {"size missing", Replace(kGood, "size=1234\n", "")},
      {"sha256 missing", Replace(kGood, "sha256=" + kHash + "\n", "")},
      {"url missing", Replace(kGood, "url=qe.exe\n", "")},
      {"version repeated", kGood + "version=1.1.5.2\n"},
      {"size repeated", kGood + "size=1234\n"},
      {"sha256 repeated", kGood + "sha256=" + kHash + "\n"},
      {"url repeated", kGood + "url=qe.exe\n"},
      {"key in upper case only", Replace(kGood, "version=", "Version=")},
      {"space around '='", Replace(kGood, "size=1234", "size = 1234")},
      {"line without '='", kGood + "junk\n"},
      {"three version parts", Replace(kGood, "1.1.5.2", "1.1.5")},
      {"five version parts", Replace(kGood, "1.1.5.2", "1.1.5.2.0")},
      {"version part over 65535", Replace(kGood, "1.1.5.2", "1.65536.5.2")},
      {"huge version part", Replace(kGood, "1.1.5.2", "1.1.5.99999999999999999999999")},
      {"signed version part", Replace(kGood, "1.1.5.2", "1.+1.5.2")},
      {"empty version part", Replace(kGood, "1.1.5.2", "1..5.2")},
      {"size 0", Replace(kGood, "size=1234", "size=0")},
      {"size over the cap", Replace(kGood, "size=1234", "size=33554433")},
      {"size past 64 bits", Replace(kGood, "size=1234", "size=18446744073709551617")},
      {"negative size", Replace(kGood, "size=1234", "size=-1")},
      {"size with a unit", Replace(kGood, "size=1234", "size=1234B")},
      {"empty size", Replace(kGood, "size=1234", "size=")},
      {"hash in upper case", Replace(kGood, kHash, "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef")},
      {"hash not hex", Replace(kGood, kHash, "g123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")},
      {"hash short", Replace(kGood, kHash, kHash.substr(2))},
      {"hash long", Replace(kGood, kHash, kHash + "00")},
      {"empty url", Replace(kGood, "url=qe.exe", "url=")},
      {"url with a space", Replace(kGood, "url=qe.exe", "url=q e.exe")},
      {"CRLF line ends", Replace(Replace(Replace(Replace(kGood, "2\n", "2\r\n"), "4\n", "4\r\n"), kHash + "\n",
                                         kHash + "\r\n"), "exe\n", "exe\r\n")},
      {"byte order mark", "\xEF\xBB\xBF" + kGood},
      {"NUL in a value", Replace(kGood, "url=qe.exe", "url=qe.exe\0.txt"s)},
      {"NUL line", kGood + "\0\n"s},
      {"tab in a value", Replace(kGood, "url=qe.exe", "url=qe.exe\t")},
      {"Latin-1 byte", kGood + "notes=caf\xE9\n"},
      {"overlong UTF-8", kGood + "notes=\xC0\xAF\n"},
      {"UTF-16", "v\0e\0r\0s\0i\0o\0n\0=\0"s},
      {"over 4 KiB", kGood + "notes=" + std::string(4096, 'x') + "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ParseUpdateManifest(c.bytes)) << c.what;
  }
}

TEST(ClientVersion, ParsesFourPartsAndOrdersFromTheFirst) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"1.1.5.2", true},       {"0.0.0.0", true},   {"65535.65535.65535.65535", true},
      {"1.1.5", false},        {"1.1.5.2.", false}, {".1.1.5", false},
      {"1.1.5.65536", false},  {"1.1.5.2 ", false}, {" 1.1.5.2", false},
      {"1,1,5,2", false},      {"", false},         {"1.1.5.x", false},
  };
  // Valid text is exactly four dot-separated decimal parts, each from 0 to 65535, with no spaces
  // or other separators.
  for (const Case& c : cases) EXPECT_EQ(ParseClientVersion(c.text).has_value(), c.valid) << c.text;

  // Dereferences without a check, so it is used only on valid text.
  const auto v = [](const char* text) { return *ParseClientVersion(text); };
  EXPECT_LT(v("1.1.5.1"), v("1.1.5.2"));
  // Parts compare numerically from the first, so 65535 in the last part still sorts below a larger
  // third part.
  EXPECT_LT(v("1.1.5.65535"), v("1.1.6.0"));
  EXPECT_LT(v("1.9.9.9"), v("2.0.0.0"));
  // Leading zeros parse to the same value. FormatClientVersion writes the parts back as plain
  // decimal in a wide string.
  EXPECT_EQ(v("01.1.5.2"), v("1.1.5.2"));
  EXPECT_EQ(FormatClientVersion(v("1.10.0.65535")), L"1.10.0.65535");
}
