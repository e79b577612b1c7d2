#include "FileNames.h"

#include <gtest/gtest.h>

TEST(FileNames, SplitsUidAndSuidFromADownloadedName) {
  struct Case {
    std::wstring name, uid, suid;
  };
  const Case cases[] = {
      {L"12345_678.exe", L"12345", L"678"},
      {L"client.exe", L"client", L""},
      {L"12345_678_9.exe", L"12345", L"678_9"},  // first underscore splits
      {L"a_b.c.exe", L"a", L"b.c"},              // only the last dot starts the extension
      {L"a.b_c.exe", L"a.b", L"c"},
      {L"12345_678", L"12345", L"678"},
      {L"_678.exe", L"", L"678"},
      {L"12345_.exe", L"12345", L""},
      {L"", L"", L""},
      {L"玩家_一.exe", L"玩家", L"一"},
  };
  for (const Case& c : cases) {
    const DownloadIds ids = SplitFileName(c.name);
    EXPECT_EQ(ids.uid, c.uid) << c.name;
    EXPECT_EQ(ids.suid, c.suid) << c.name;
  }
}

TEST(FileNames, FolderAndNameOfAPath) {
  EXPECT_EQ(FolderOf(L"C:\\a\\b\\qe.exe"), L"C:\\a\\b\\");
  EXPECT_EQ(FileNameOf(L"C:\\a\\b\\qe.exe"), L"qe.exe");
  EXPECT_EQ(FolderOf(L"qe.exe"), L"");
  EXPECT_EQ(FileNameOf(L"qe.exe"), L"qe.exe");
}
