/*
 * Checks the name and path helpers. These split a downloaded file name into uid and suid, split a
 * path into folder and name, and join folders and names with exactly one backslash. They also
 * check the fixed paths and crash dump names that InstallLayout builds from an install folder.
 */
#include "FileNames.h"

#include <gtest/gtest.h>

#include "InstallLayout.h"

// The extension starts at the last dot, and the remaining stem splits at its first underscore. So
// "a_b.c.exe" gives the stem "a_b.c", which splits into "a" and "b.c". With no underscore, suid is
// empty, and an empty name gives two empty parts.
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

// The folder keeps its trailing backslash. A bare name with no backslash has an empty folder.
TEST(FileNames, FolderAndNameOfAPath) {
  EXPECT_EQ(FolderOf(L"C:\\a\\b\\qe.exe"), L"C:\\a\\b\\");
  EXPECT_EQ(FileNameOf(L"C:\\a\\b\\qe.exe"), L"qe.exe");
  EXPECT_EQ(FolderOf(L"qe.exe"), L"");
  EXPECT_EQ(FileNameOf(L"qe.exe"), L"qe.exe");
}

// One backslash between a folder and a name, whichever way the folder was spelled.
TEST(InstallLayout, PathsHaveOneBackslashBetweenTheirParts) {
  struct Case {
    std::wstring folder, withBackslash;
  };
  const Case cases[] = {
      {L"C:\\a", L"C:\\a\\"}, {L"C:\\a\\", L"C:\\a\\"}, {L"C:\\a/", L"C:\\a/"}, {L"", L""}, {L"C:\\", L"C:\\"},
  };
  // A backslash is added only when the folder does not already end in a separator, and a forward
  // slash counts as one. An empty folder stays empty, so joining it with "x.txt" gives just
  // "x.txt".
  for (const Case& c : cases) {
    EXPECT_EQ(WithBackslash(c.folder), c.withBackslash) << c.folder;
    EXPECT_EQ(JoinPath(c.folder, L"x.txt"), c.withBackslash + L"x.txt") << c.folder;
  }
  // Both spellings of the install folder must give identical paths.
  for (const std::wstring folder : {L"C:\\i", L"C:\\i\\"}) {
    const InstallLayout install(folder);
    EXPECT_EQ(install.Folder(), L"C:\\i\\");
    EXPECT_EQ(install.Settings(), L"C:\\i\\static.ini");
    EXPECT_EQ(install.LogFolder(), L"C:\\i\\logs\\");
    EXPECT_EQ(install.UninstallList(), L"C:\\i\\unist\\Unist.xml");
    EXPECT_EQ(install.UpdateFolder(), L"C:\\i\\update");
    EXPECT_EQ(install.StagedExe(), L"C:\\i\\update\\qe.exe");
    EXPECT_EQ(InstallLayout::PartOf(install.StagedManifest()), L"C:\\i\\update\\manifest.part");
    EXPECT_EQ(install.ApplyRecord(), L"C:\\i\\update\\applied");
  }
  SYSTEMTIME t{};
  t.wYear = 2026, t.wMonth = 12, t.wDay = 13, t.wHour = 4, t.wMinute = 5, t.wSecond = 6, t.wMilliseconds = 789;
  // The date comes first, then the time padded to fixed width, milliseconds and the process id.
  // For example, 04:05:06.789 in process 4321 becomes "040506-789-4321".
  EXPECT_EQ(InstallLayout::CrashDumpName(t, 4321), L"crash-20261213-040506-789-4321.dmp");
}
