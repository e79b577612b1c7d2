// The diagnostic log: what a line holds, what it must never hold, and how
// the file is shared, rotated and skipped.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "BootCommand.h"
#include "InstallLayout.h"
#include "Log.h"
#include "TempFolder.h"

namespace {
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the file ends inside a line";
  return lines;
}
}  // namespace

TEST(LogLine, HoldsTimeProcessThreadLevelAndTextOnOneUtf8Line) {
  const SYSTEMTIME t{2026, 12, 0, 3, 4, 5, 6, 7};
  EXPECT_EQ(FormatLogLine(t, 4294967295u, 4660, LogLevel::kWarn, L"清除 ok"),
            "2026-12-03 04:05:06.007 [4294967295:4660] WARN  \xE6\xB8\x85\xE9\x99\xA4 ok\r\n");
  // A text with line breaks cannot forge or split lines.
  EXPECT_EQ(FormatLogLine(t, 2, 1, LogLevel::kError, L"a\r\nb\nc"), "2026-12-03 04:05:06.007 [2:1] ERROR a  b c\r\n");
}

TEST(LogLine, AddressesKeepSchemeHostAndPathOnly) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"http://127.0.0.1:8480/game/s/wdAccess/?name=qe&uid=12345&suid=678",
       L"http://127.0.0.1:8480/game/s/wdAccess/"},
      {L"https://pay.example.com/pay#uid=12345", L"https://pay.example.com/pay"},
      {L"http://12345:secret@host.example/a", L"http://host.example/a"},
      {L"http://host.example?uid=1", L"http://host.example"},
      {L"about:blank", L"about:blank"},
      {L"", L""},
  };
  for (const auto& [url, logged] : cases) EXPECT_EQ(AddressForLog(url), logged) << url;
}

TEST(LogLine, PlayerIdsKeepAtMostTheirLastTwoCharactersAndNeverTheWhole) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"12345", L"…45"}, {L"678", L"…78"}, {L"78", L"…8"}, {L"7", L"…"}, {L"", L""},
  };
  for (const auto& [id, logged] : cases) EXPECT_EQ(IdForLog(id), logged) << id;
}

TEST(LogLine, PathTagIsOnePerFolderWhateverItsSpelling) {
  EXPECT_EQ(PathTag(L"C:\\Users\\P\\AppData\\velgame\\qe\\"), PathTag(L"c:/users/p/appdata/VELGAME/qe"));
  EXPECT_NE(PathTag(L"C:\\a\\qe"), PathTag(L"C:\\b\\qe"));
  EXPECT_EQ(PathTag(L"C:\\a\\qe").size(), 16u);
}

TEST(LogFile, AppendsWholeLinesFromManyThreads) {
  TempFolder folder;
  const std::wstring logs = folder / L"logs\\";
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        AppendLogLine(logs, "writer " + std::to_string(t) + " line " + std::to_string(i) + std::string(200, 'x') +
                                "\r\n");
      }
    });
  }
  for (std::thread& w : writers) w.join();
  const std::vector<std::string> lines = Lines(ReadFileBytes(logs + InstallLayout::kLogName));
  ASSERT_EQ(lines.size(), 200u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("writer ", 0), 0u) << line;
    EXPECT_EQ(line.find_last_not_of('x') + 201, line.size()) << line;
  }
}

TEST(LogFile, RotationAtTheLimitKeepsExactlyTwoFiles) {
  TempFolder folder;
  const std::string line(100, 'a');
  const std::string lastLine = std::string(98, 'z') + "\r\n";
  // 25 lines fit under 2,500 bytes; the 26th moves them to the older file.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(AppendLogLine(folder.Path(), line, 2500));
  }
  ASSERT_TRUE(AppendLogLine(folder.Path(), lastLine, 2500));
  EXPECT_EQ(ReadFileBytes(folder / InstallLayout::kLogName), lastLine);
  EXPECT_EQ(ReadFileBytes(folder / InstallLayout::kOlderLogName).size(), 2500u);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder / L"*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  int files = 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  EXPECT_EQ(files, 2);
}

TEST(LogFile, UnwritableFolderIsSkippedSilently) {
  TempFolder folder;
  // A file stands where the log folder would go.
  ASSERT_TRUE(WriteFileBytes(folder / L"logs", "not a folder"));
  EXPECT_FALSE(AppendLogLine(folder / L"logs\\", "line\r\n"));
  EXPECT_EQ(ReadFileBytes(folder / L"logs"), "not a folder");

  SetLogFolder(folder / L"logs\\");
  LogInfo(L"nothing happens");
  SetLogFolder(L"");
  LogInfo(L"logging is off");
  EXPECT_EQ(ReadFileBytes(folder / L"logs"), "not a folder");
}

namespace {
size_t LinesOf(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}
}  // namespace

TEST(LogFile, HeldLinesWaitForTheReleaseAndStayBounded) {
  struct Case {
    const char* name;
    HeldLogRelease how;
    bool folderThere;
    bool written;
  };
  const Case cases[] = {
      {"write", HeldLogRelease::kWrite, false, true},
      {"into an existing folder", HeldLogRelease::kIfFolderExists, true, true},
      {"no folder to write into", HeldLogRelease::kIfFolderExists, false, false},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::wstring logs = folder / L"logs\\";
    if (c.folderThere) {
      ASSERT_TRUE(CreateDirectoryW(logs.c_str(), nullptr)) << c.name;
    }
    HoldLog();
    SetLogFolder(logs);
    for (size_t i = 0; i < kHeldLogLines + 10; ++i) LogInfo(L"held " + std::to_wstring(i));
    EXPECT_FALSE(FileExists(logs + L"qe.log")) << c.name << ": written while held";
    EXPECT_EQ(FolderExists(logs), c.folderThere) << c.name;
    ReleaseHeldLog(c.how);
    LogInfo(L"after the release");
    SetLogFolder(L"");
    const std::string log = ReadFileBytes(logs + L"qe.log");
    if (!c.written) {
      EXPECT_FALSE(FolderExists(logs)) << c.name << ": the folder was made";
      continue;
    }
    // The first lines kept, a note of the dropped ones, then the later line.
    EXPECT_EQ(LinesOf(log), kHeldLogLines + 2) << c.name;
    EXPECT_NE(log.find("INFO  held 0\r\n"), std::string::npos) << c.name;
    EXPECT_EQ(log.find("held " + std::to_string(kHeldLogLines) + "\r\n"), std::string::npos) << c.name;
    EXPECT_NE(log.find("10 lines were not kept"), std::string::npos) << c.name;
    EXPECT_NE(log.find("after the release"), std::string::npos) << c.name;
  }
}

TEST(BootCommand, NamesTheInstalledCopyWithTheHiddenSwitch) {
  EXPECT_EQ(BootCommandFor(L"C:\\Users\\p\\AppData\\Roaming\\velgame\\qe\\qe.exe"),
            L"\"C:\\Users\\p\\AppData\\Roaming\\velgame\\qe\\qe.exe\" -hh");
  const std::wstring exe = L"C:\\Users\\p\\velgame\\qe\\qe.exe";
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"\"C:\\Users\\p\\velgame\\qe\\qe.exe\" -hh", true},
      {L"\"c:\\users\\P\\VELGAME\\qe\\QE.EXE\"", true},
      {L"C:\\Users\\p\\velgame\\qe\\qe.exe -hh", true},
      {L"\"D:\\Games\\qe\\qe.exe\" -hh", false},
      {L"\"C:\\Users\\p\\velgame\\qe\\qe.exe.bak\" -hh", false},
      {L"\"C:\\Users\\p\\velgame\\qe\\qe.exe", false},
      {L"", false},
  };
  for (const auto& [command, starts] : cases) EXPECT_EQ(BootCommandStarts(command, exe), starts) << command;
}
