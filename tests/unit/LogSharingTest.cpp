// One log written by several processes at once, as the installing run and
// the installed copy do: whole lines only, each writer's lines in order,
// and rotation that keeps the newest lines in exactly two files.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "TempFolder.h"

namespace {
constexpr int kWriters = 3;
constexpr int kLinesEach = 400;

struct Line {
  std::string process;
  int number = -1;
};

// The lines of a log file; a line that is not one whole line written by a
// probe fails the test.
std::vector<Line> ReadLines(const std::string& text, const char* file) {
  std::vector<Line> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    const size_t numberAt = line.find(" line ");
    EXPECT_EQ(line.size(), 98u) << file << ": " << line;
    EXPECT_EQ(line.rfind("process ", 0), 0u) << file << ": " << line;
    EXPECT_NE(numberAt, std::string::npos) << file << ": " << line;
    if (numberAt == std::string::npos || line.find_last_not_of('x') + 1 == line.size()) continue;
    lines.push_back({line.substr(8, numberAt - 8), std::stoi(line.substr(numberAt + 6))});
  }
  EXPECT_EQ(start, text.size()) << file << " ends inside a line";
  return lines;
}

void ExpectEachWriterInOrder(const std::vector<Line>& lines, std::map<std::string, int>& last) {
  for (const Line& line : lines) {
    auto found = last.find(line.process);
    if (found != last.end()) {
      EXPECT_GT(line.number, found->second) << "process " << line.process;
    }
    last[line.process] = line.number;
  }
}

class LogSharing : public ::testing::Test {
 protected:
  // Starts the writers together and waits for all of them.
  void WriteTogether(unsigned long limit) {
    const std::wstring probe = ProgramFolder() + L"diag_probe.exe";
    const std::wstring arguments = L"\"" + logs.substr(0, logs.size() - 1) + L"\" write " +
                                   std::to_wstring(kLinesEach) + L" " + std::to_wstring(limit);
    std::vector<std::unique_ptr<StartedProgram>> writers;
    for (int i = 0; i < kWriters; ++i) writers.push_back(std::make_unique<StartedProgram>(probe, arguments));
    for (auto& writer : writers) {
      DWORD code = 99;
      ASSERT_TRUE(writer->WaitForExit(code, 60000));
      EXPECT_EQ(code, 0u) << "a line could not be written";
    }
  }

  TempFolder folder;
  const std::wstring logs = folder / L"logs\\";
};
}  // namespace

TEST_F(LogSharing, WritersTogetherLeaveWholeLinesAndLoseNone) {
  WriteTogether(1024 * 1024);
  const std::vector<Line> lines = ReadLines(ReadFileBytes(logs + L"qe.log"), "qe.log");
  EXPECT_EQ(lines.size(), static_cast<size_t>(kWriters * kLinesEach));
  std::map<std::string, int> last;
  ExpectEachWriterInOrder(lines, last);
  EXPECT_EQ(last.size(), static_cast<size_t>(kWriters));
  EXPECT_FALSE(FileExists(logs + L"qe.1.log"));
}

TEST_F(LogSharing, RotationBetweenWritersKeepsTheNewestLinesInTwoFiles) {
  const unsigned long limit = 5000;  // 50 lines a file: the writers rotate it many times
  WriteTogether(limit);
  const std::string older = ReadFileBytes(logs + L"qe.1.log");
  const std::string current = ReadFileBytes(logs + L"qe.log");
  EXPECT_EQ(older.size(), limit);
  EXPECT_LE(current.size(), limit);
  std::map<std::string, int> last;
  ExpectEachWriterInOrder(ReadLines(older, "qe.1.log"), last);
  ExpectEachWriterInOrder(ReadLines(current, "qe.log"), last);
  // Each writer's last line is among the newest kept.
  ASSERT_FALSE(last.empty());
  for (const auto& [process, number] : last) {
    (void)process;
    EXPECT_EQ(number, kLinesEach - 1);
  }
  std::vector<std::wstring> files;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((logs + L"*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  EXPECT_EQ(files.size(), 2u);
}
