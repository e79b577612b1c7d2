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
  };
  for (const Case& c : cases) {
    const std::wstring once = SanitizeEntryName(c.stored);
    EXPECT_EQ(once, c.expected) << Show(c.stored);
    EXPECT_EQ(SanitizeEntryName(once), once) << "not stable: " << Show(c.stored);
  }
}
