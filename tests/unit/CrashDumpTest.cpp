// The crash guard, in a test-only program that faults: the dump it leaves
// reads back, the newest three are kept, the log tells of the crash and
// the next start tells of it again, once.
#include <gtest/gtest.h>
#include <windows.h>
#include <dbghelp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "TempFolder.h"
#include "Text.h"

namespace {
// Filled by ReadDump. A default value means the stream was not found or the bytes could not be
// read.
struct DumpContents {
  bool valid = false;  // "MDMP" header and a readable stream directory
  // The thread count stored at the start of the thread list stream.
  ULONG32 threads = 0;
  bool hasException = false;
  ULONG32 exceptionCode = 0;
  ULONG32 exceptionThread = 0;
  bool hasModules = false;
};

// Reads the header and the stream directory of a minidump, bounds-checked.
DumpContents ReadDump(const std::string& bytes) {
  DumpContents dump;
  // Input shorter than the header, or not starting with the signature, gives all defaults, so
  // valid stays false.
  if (bytes.size() < sizeof(MINIDUMP_HEADER) || bytes.compare(0, 4, "MDMP") != 0) return dump;
  MINIDUMP_HEADER header;
  std::memcpy(&header, bytes.data(), sizeof(header));
  // The cast makes the sum size_t arithmetic. With a directory at offset 32 and three 12-byte
  // entries, the directory ends at 68 and must lie within the bytes.
  const size_t directoryEnd =
      static_cast<size_t>(header.StreamDirectoryRva) + header.NumberOfStreams * sizeof(MINIDUMP_DIRECTORY);
  if (directoryEnd > bytes.size()) return dump;
  dump.valid = true;
  // Every entry is visited. One whose data runs past the end clears valid, but the loop goes on,
  // so the other streams are still reported.
  for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
    MINIDUMP_DIRECTORY entry;
    std::memcpy(&entry, bytes.data() + header.StreamDirectoryRva + i * sizeof(entry), sizeof(entry));
    const size_t at = entry.Location.Rva;
    if (at + entry.Location.DataSize > bytes.size()) {
      dump.valid = false;
      continue;
    }
    // The thread list begins with its thread count, so only those first four bytes are needed.
    if (entry.StreamType == ThreadListStream && entry.Location.DataSize >= sizeof(ULONG32)) {
      std::memcpy(&dump.threads, bytes.data() + at, sizeof(ULONG32));
    } else if (entry.StreamType == ModuleListStream) {
      dump.hasModules = true;
    } else if (entry.StreamType == ExceptionStream && entry.Location.DataSize >= sizeof(MINIDUMP_EXCEPTION_STREAM)) {
      MINIDUMP_EXCEPTION_STREAM exception;
      std::memcpy(&exception, bytes.data() + at, sizeof(exception));
      dump.hasException = true;
      dump.exceptionCode = exception.ExceptionRecord.ExceptionCode;
      dump.exceptionThread = exception.ThreadId;
    }
  }
  return dump;
}

// The folder must end in a backslash, because the pattern is appended directly. A folder with no
// dumps gives an empty list. The sort orders the names by the fixed-width time that follows
// "crash-".
std::vector<std::wstring> DumpNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + L"crash-*.dmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Searching again from at + 1 counts occurrences that overlap.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each test gets a fresh temporary folder. logs is initialised from folder, so folder must stay
// declared first.
class CrashGuard : public ::testing::Test {
 protected:
  ProgramRun Probe(const std::wstring& mode) {
    // No trailing backslash inside the quotes: it would escape the quote.
    return RunProgram(ProgramFolder() + L"diag_probe.exe", L"\"" + logs.substr(0, logs.size() - 1) + L"\" " + mode,
                      60000);
  }
  // The client log is read as raw bytes from the logs folder.
  std::string Log() { return ReadFileBytes(logs + L"qe.log"); }

  TempFolder folder;
  const std::wstring logs = folder / L"logs\\";
};
}  // namespace

TEST_F(CrashGuard, FaultLeavesADumpThatReadsBackAndTheLogSaysSo) {
  struct Case {
    const wchar_t* mode;
    DWORD code;
    const char* logged;
  };
  // A stack overflow is the case that needs the thread started in advance.
  const Case cases[] = {
      {L"access", EXCEPTION_ACCESS_VIOLATION, "crash 0xC0000005: dump written to crash-"},
      {L"overflow", EXCEPTION_STACK_OVERFLOW, "crash 0xC00000FD: dump written to crash-"},
  };
  for (const Case& c : cases) {
    // Clearing the folder before each case leaves the new run's dump as the only one.
    RemovePath(logs);
    const ProgramRun run = Probe(c.mode);
    ASSERT_TRUE(run.finished) << c.mode;
    EXPECT_EQ(run.exitCode, c.code) << c.mode;  // ended quietly with the fault's code
    const std::vector<std::wstring> dumps = DumpNames(logs);
    ASSERT_EQ(dumps.size(), 1u) << c.mode;
    const DumpContents dump = ReadDump(ReadFileBytes(logs + dumps[0]));
    EXPECT_TRUE(dump.valid) << c.mode;
    EXPECT_GE(dump.threads, 2u) << c.mode << ": the faulting thread and the dump thread";
    EXPECT_TRUE(dump.hasModules) << c.mode;
    EXPECT_TRUE(dump.hasException) << c.mode;
    EXPECT_EQ(dump.exceptionCode, c.code) << c.mode;
    EXPECT_NE(dump.exceptionThread, 0u) << c.mode;
    // substr(6) drops the "crash-" that the expected text already ends with, so the log must name
    // the whole dump file.
    EXPECT_NE(Log().find(c.logged + WideToUtf8(dumps[0].substr(6))), std::string::npos) << c.mode << "\n" << Log();
  }
}

// The nodump mode must leave no dump file and no last-crash.txt. The log must still give the
// fault's offset from "program" and must not contain the probe's own file name.
TEST_F(CrashGuard, RunWithDumpsOffLeavesNoDumpAndLogsWhereItFaulted) {
  const ProgramRun run = Probe(L"access-nodump");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_TRUE(DumpNames(logs).empty());
  const std::string log = Log();
  EXPECT_NE(log.find("crash 0xC0000005 at program+0x"), std::string::npos) << log;
  EXPECT_NE(log.find(": no dump for this run"), std::string::npos) << log;
  EXPECT_EQ(log.find("diag_probe"), std::string::npos) << "the log names the running file:\n" << log;
  EXPECT_FALSE(FileExists(logs + L"last-crash.txt"));
}

// Two starts follow one crash. The count of 1 shows that the second start does not report the
// crash again.
TEST_F(CrashGuard, NextStartLogsThePreviousCrashOnce) {
  ASSERT_TRUE(Probe(L"access").finished);
  const std::vector<std::wstring> dumps = DumpNames(logs);
  ASSERT_EQ(dumps.size(), 1u);
  ASSERT_EQ(Probe(L"start").exitCode, 0u);
  ASSERT_EQ(Probe(L"start").exitCode, 0u);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "the previous run crashed: exception 0xC0000005, dump " + WideToUtf8(dumps[0])), 1u) << log;
}

// Two clients of one install crashing at once: each dump under a name of its
// own process, both kept, and the next start tells of both.
TEST_F(CrashGuard, ProcessesCrashingTogetherKeepTheirOwnDumpsAndBothAreTold) {
  // Both probes are started before either is waited on, so their crashes can overlap.
  std::vector<std::unique_ptr<StartedProgram>> probes;
  for (int i = 0; i < 2; ++i) {
    probes.push_back(std::make_unique<StartedProgram>(ProgramFolder() + L"diag_probe.exe",
                                                      L"\"" + logs.substr(0, logs.size() - 1) + L"\" access"));
  }
  for (auto& probe : probes) {
    // Here only finishing within 60 seconds is checked; the exit code is not.
    DWORD code = 0;
    ASSERT_TRUE(probe->WaitForExit(code, 60000));
  }
  const std::vector<std::wstring> dumps = DumpNames(logs);
  ASSERT_EQ(dumps.size(), 2u);
  for (const auto& probe : probes) {
    // For process id 4321 the ending is "-4321.dmp". Exactly one dump must end with it, and a name
    // equal to the ending does not count.
    const std::wstring ending = L"-" + std::to_wstring(probe->Id()) + L".dmp";
    const auto own = std::count_if(dumps.begin(), dumps.end(), [&](const std::wstring& name) {
      return name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
    });
    EXPECT_EQ(own, 1) << "no dump named after process " << probe->Id();
  }
  // A single start after both crashes must report each dump once.
  ASSERT_EQ(Probe(L"start").exitCode, 0u);
  const std::string log = Log();
  for (const std::wstring& dump : dumps) {
    EXPECT_EQ(Count(log, "the previous run crashed: exception 0xC0000005, dump " + WideToUtf8(dump)), 1u) << log;
  }
}

// Names are collected after every run, so each dump is recorded before later runs can remove it.
// Five distinct names show that no crash reused a name, and the last three seen must be exactly
// the ones left.
TEST_F(CrashGuard, OnlyTheNewestThreeDumpsAreKept) {
  std::vector<std::wstring> seen;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(Probe(L"access").finished);
    for (const std::wstring& name : DumpNames(logs)) {
      if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
    }
  }
  ASSERT_EQ(seen.size(), 5u) << "every crash wrote its own dump";
  EXPECT_EQ(DumpNames(logs), std::vector<std::wstring>(seen.end() - 3, seen.end()));
}

// The invalid mode must exit with 0 and still leave a dump whose exception code is 0xC0000417. The
// log must give the expression, function, file and line of the failing call, as well as the dump's
// name.
TEST_F(CrashGuard, InvalidParameterHandlerDumpsLogsAndLetsTheProgramGoOn) {
  const ProgramRun run = Probe(L"invalid");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);  // the failing call fails softly
  const std::vector<std::wstring> dumps = DumpNames(logs);
  ASSERT_EQ(dumps.size(), 1u);
  const DumpContents dump = ReadDump(ReadFileBytes(logs + dumps[0]));
  EXPECT_TRUE(dump.valid);
  EXPECT_TRUE(dump.hasException);
  EXPECT_EQ(dump.exceptionCode, 0xC0000417u);
  const std::string log = Log();
  EXPECT_NE(log.find("invalid CRT parameter in expression buffer != NULL, function probe, file CrashProbe.cpp, line 42"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("crash 0xC0000417: dump written to " + WideToUtf8(dumps[0])), std::string::npos) << log;
}
