#include "ZipEntryName.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string Show(const std::wstring& text) {
  std::string shown;
  for (wchar_t c : text) shown += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  return shown;
}
}  // namespace

TEST(ZipEntryName, KeepsEveryEntryInsideTheTargetFolder) {
  struct Case {
    std::wstring stored, expected;
  };
  const Case cases[] = {
      // Plain names, with either separator.
      {L"a.dll", L"a.dll"},
      {L"sub/a.dll", L"sub\\a.dll"},
      {L"sub\\deeper\\a.dll", L"sub\\deeper\\a.dll"},
      {L"sub/", L"sub"},
      {L"中文/名字.txt", L"中文\\名字.txt"},
      {L"a..b.txt", L"a..b.txt"},
      {L"..a", L"..a"},
      // Parent references and roots, once or several times.
      {L"..\\..\\a.dll", L"a.dll"},
      {L"C:\\x\\a.dll", L"x\\a.dll"},
      {L"../a.dll", L"a.dll"},
      {L"..\\a.dll", L"a.dll"},
      {L"a\\..\\..\\b", L"a\\b"},
      {L"./../x", L"x"},
      {L"sub/../../x", L"sub\\x"},
      {L"x/./y/z", L"x\\y\\z"},
      {L"a//b", L"a\\b"},
      {L".. \\x", L"x"},
      {L"... /x", L"x"},
      {L"/x", L"x"},
      {L"\\\\x", L""},
      {L"C:x", L"x"},
      {L"C:/x", L"x"},
      {L"\\C:\\x", L"x"},
      {L"\\\\server\\share\\x", L"x"},
      {L"//server/share/dir/x", L"dir\\x"},
      {L"\\\\?\\C:\\x", L"x"},
      {L"\\\\?\\UNC\\server\\share\\x", L"x"},
      {L"\\\\.\\C:\\x", L"x"},
      // After a drive comes a path on it, not a server.
      {L"C://foo/bar", L"foo\\bar"},
      {L"C:\\\\server\\share\\x", L"server\\share\\x"},
      {L"C:C:/x", L"x"},
      // Trailing dots and spaces go from every component, as Windows drops them.
      {L"../../foo../../ba..r", L"foo\\ba..r"},
      {L"foo. . /x", L"foo\\x"},
      {L"a.txt.", L"a.txt"},
      {L"sub../", L"sub"},
      {L" lead", L" lead"},
      // Nothing left, or not a name Windows can hold: skipped.
      {L"", L""},
      {L"..", L""},
      {L"./", L""},
      {L"C:", L""},
      {std::wstring(L"a\0b", 3), L""},
      {std::wstring(L"..\0/x", 5), L""},
      {L"stream.txt:hidden", L""},
      {L"a/b:c/d", L""},
      {L"what?.txt", L""},
      {L"tab\there", L""},
      // Devices, with or without an extension, in any component.
      {L"NUL", L""},
      {L"con", L""},
      {L"sub/nul.txt", L""},
      {L"COM1.log", L""},
      {L"lpt9", L""},
      {L"\\\\.\\COM1", L""},
      {L"CONOUT$", L""},
      {L"aux .txt", L""},
      {L"COM10", L"COM10"},
      {L"console.txt", L"console.txt"},
      {L"nul.", L""},
      {L"con .", L""},
  };
  for (const Case& c : cases) {
    const std::wstring once = SanitizeEntryName(c.stored);
    EXPECT_EQ(once, c.expected) << Show(c.stored);
    EXPECT_EQ(SanitizeEntryName(once), once) << "not stable: " << Show(c.stored);
  }
}

TEST(ZipEntryName, StoredNamesAreUtf8OnlyWhenFlagged) {
  struct Case {
    std::string stored;
    bool utf8;
    std::wstring expected;
  };
  const Case cases[] = {
      {"plain/a.txt", false, L"plain/a.txt"},
      {"plain/a.txt", true, L"plain/a.txt"},
      // "filename_with_\u00E6o\u00E5.txt" as code page 437 stores it.
      {"filename_with_\x91o\x86.txt", false, L"filename_with_\u00E6o\u00E5.txt"},
      {"\x80\xE1\xFF", false, L"\u00C7\u00DF\u00A0"},
      {"\xE5\x90\x8D", true, L"\u540D"},
      // The same bytes unflagged are three code page 437 characters, not one.
      {"\xE5\x90\x8D", false, L"\u03C3\u00C9\u00EC"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeEntryName(c.stored, c.utf8), c.expected) << c.stored;
}
