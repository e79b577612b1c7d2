// Two clients of one install write its settings and its log at the same
// time: no value either wrote is lost, and the log holds whole lines only,
// each naming the process that wrote it.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "TempFolder.h"
#include "Text.h"

namespace {
constexpr int kWritesEach = 300;
const wchar_t* const kPrefixes[] = {L"a", L"b"};
}  // namespace

TEST(SettingsSharing, TwoWritersAtOnceLoseNoValueAndLogWholeLinesWithTheirProcess) {
  TempFolder folder;
  const std::wstring ini = folder / L"static.ini";
  const std::wstring logs = folder / L"logs";
  std::vector<std::unique_ptr<StartedProgram>> writers;
  for (const wchar_t* prefix : kPrefixes) {
    writers.push_back(std::make_unique<StartedProgram>(
        ProgramFolder() + L"settings_probe.exe",
        L"\"" + logs + L"\" \"" + ini + L"\" " + prefix + L" " + std::to_wstring(kWritesEach)));
    ASSERT_TRUE(writers.back()->Started());
  }
  std::map<std::string, std::string> prefixOfProcess;
  for (size_t i = 0; i < writers.size(); ++i) {
    DWORD code = 99;
    ASSERT_TRUE(writers[i]->WaitForExit(code, 300000));
    EXPECT_EQ(code, 0u);
    prefixOfProcess[std::to_string(writers[i]->Id())] = WideToUtf8(kPrefixes[i]);
  }

  // Every value of both, read back from the file.
  for (const wchar_t* prefix : kPrefixes) {
    int lost = 0;
    for (int i = 0; i < kWritesEach; ++i) {
      const std::wstring key = prefix + std::to_wstring(i);
      if (IniValue(ini, L"qe", key) != std::to_wstring(i)) ++lost;
    }
    EXPECT_EQ(lost, 0) << WideToUtf8(prefix) << ": values lost";
  }
  EXPECT_EQ(IniKeys(ini, L"qe").size(), static_cast<size_t>(kWritesEach * 2));

  // Whole lines, each with the process and thread that wrote it, each
  // writer's lines all there and in order.
  const std::string log = ReadFileBytes(logs + L"\\qe.log");
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\d+):\d+\] INFO  settings probe wrote ([ab])(\d+))");
  std::map<std::string, int> next;
  size_t start = 0;
  for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string text = log.substr(start, end - start);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << "not a whole line: " << text;
    const auto writer = prefixOfProcess.find(match[1].str());
    ASSERT_NE(writer, prefixOfProcess.end()) << "a line of no writer: " << text;
    EXPECT_EQ(writer->second, match[2].str()) << "a line under another writer's process id: " << text;
    EXPECT_EQ(std::stoi(match[3].str()), next[writer->second]++) << text;
  }
  EXPECT_EQ(start, log.size()) << "the log ends inside a line";
  EXPECT_EQ(next["a"], kWritesEach);
  EXPECT_EQ(next["b"], kWritesEach);
}
