// Crash reports: a real dump (a test program faults two calls down) read,
// blanked and sent to the local portal, which stores what it receives; the
// portal refusing or stalling keeps the dump; the rate limit on an injected
// clock.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "CrashReport.h"
#include "CrashReports.h"
#include "CrashUpload.h"
#include "Portal.h"
#include "Settings.h"
#include "TempFolder.h"
#include "Text.h"

namespace {
// The injected clock counts seconds, so these constants are in seconds too.
constexpr int64_t kHour = 60 * 60;
constexpr int64_t kStart = 1800000000;  // an arbitrary second

// Each test starts with an emptied portal, one fresh probe dump in the logs folder and options
// whose clock reads the member now, which the tests move by assigning to it.
class CrashUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    PortalReset();
    CreateDirectoryW(logs.c_str(), nullptr);
    ASSERT_TRUE(Crash());
    options.url = PortalAddress(L"/crash");
    options.logFolder = logs;
    // The upload times that the rate limit reads and writes are kept in this file under
    // CrashUploadTimes, as the third test reads back.
    options.iniPath = folder / L"static.ini";
    options.clientVersion = L"1.2.3.4";
    options.deadlineMs = 5000;
    options.now = [this] { return now; };
  }
  void TearDown() override { PortalReset(); }

  bool Crash() { return LeaveProbeDump(logs); }
  bool DumpKept() const { return !NewestCrashDump(logs).empty(); }

  TempFolder folder;
  // Declared after folder so it is built from it; the trailing separator lets a dump's file name
  // be appended directly.
  const std::wstring logs = folder / L"logs\\";
  CrashUploadOptions options;
  int64_t now = kStart;
};
}  // namespace

TEST_F(CrashUpload, OneReportReachesThePortalBlankedWithItsFieldsAndTheDumpGoes) {
  const std::string original = ReadFileBytes(logs + NewestCrashDump(logs));
  // The program folder without its last character, as UTF-16 bytes, the form in which module paths
  // are searched for in the dump.
  const std::string folderName = Utf16Bytes(ProgramFolder().substr(0, ProgramFolder().size() - 1));
  // Without this the blanking check below could pass only because the folder was never there.
  ASSERT_NE(original.find(folderName), std::string::npos) << "the probe's dump should name its folder";
  const int before = StoredCrashReports();

  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  EXPECT_FALSE(DumpKept());
  ASSERT_EQ(StoredCrashReports(), before + 1);
  // The portal names stored reports by count, so the new one is report-N with N one past the count
  // before.
  const std::wstring name = L"report-" + std::to_wstring(before + 1);
  const std::string dump = Gunzip(StoredCrashFile(name + L".dmp.gz"));
  ASSERT_GE(dump.size(), 32u);
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  // Blanking keeps the dump's size.
  EXPECT_EQ(dump.size(), original.size());
  EXPECT_EQ(dump.find(folderName), std::string::npos) << "the module folders are blanked";
  EXPECT_NE(dump.find(Utf16Bytes(L"diag_probe.exe")), std::string::npos) << "the file names stay";
  const DumpFault fault = ReadDumpFault(dump);
  EXPECT_EQ(fault.code, 0xC0000005u);
  EXPECT_EQ(fault.module, L"diag_probe.exe");

  const std::string fields = StoredCrashFile(name + L".json");
  for (const char* expected : {"\"version\": \"1.2.3.4\"", "\"exception\": \"0xC0000005\"",
                               "\"fault\": \"diag_probe.exe+0x", "\"system\": \"Wine ",
                               "\"first_start_after_update\": \"0\"", "\"dump_sent\": \"1\""}) {
    EXPECT_NE(fields.find(expected), std::string::npos) << expected << "\n" << fields;
  }
  // Nothing left to send.
  now += 2 * kHour;
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kNoDump);
}

TEST_F(CrashUpload, RefusedOrStalledReportKeepsTheDumpAndTheNextTryWaitsForTheLimit) {
  struct Case {
    const wchar_t* mode;
    const wchar_t* extra;
  };
  // A 503, a reply dripped over 20 seconds against the 5000 ms deadline, and a 413; each must
  // count as a failed attempt.
  const Case cases[] = {{L"status", L"&status=503"}, {L"drip", L"&seconds=20"}, {L"status", L"&status=413"}};
  for (const Case& c : cases) {
    PortalReset();
    PortalMisbehave(L"/crash", c.mode, c.extra);
    const int before = StoredCrashReports();
    EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kFailed) << c.mode << c.extra;
    EXPECT_TRUE(DumpKept()) << c.mode;
    EXPECT_EQ(StoredCrashReports(), before) << c.mode;
    // Exactly one request: a failure is not retried within the same call.
    EXPECT_EQ(PortalRequestsStartingWith(L"/crash").size(), 1u) << c.mode;
    // Within the hour nothing goes out, whatever the portal does now.
    PortalReset();
    now += kHour - 60;
    EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kWaiting) << c.mode;
    EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty()) << c.mode;
    // Two more hours keep the next case clear of the hour, so the attempts fall at kStart,
    // kStart+3h-60s and kStart+6h-120s.
    now += 2 * kHour;
  }
  // The fourth try in a day would be one too many; a day after the first it goes.
  PortalReset();
  // Here now is kStart+9h-180s, with three attempts inside the last day.
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kWaiting);
  // The first attempt is now exactly 24 hours old, which is enough for it to drop out of the
  // limit.
  now = kStart + 24 * kHour;
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  EXPECT_FALSE(DumpKept());
}

TEST_F(CrashUpload, SecondCrashWithinTheHourIsSentNoSoonerThanTheLimit) {
  ASSERT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  now += 20 * 60;
  ASSERT_TRUE(Crash());
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kWaiting);
  // One second short of an hour after the first send; at exactly an hour the second dump goes.
  now = kStart + kHour - 1;
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kWaiting);
  EXPECT_TRUE(DumpKept());
  now = kStart + kHour;
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  EXPECT_FALSE(DumpKept());
  // The times kept are those of the two attempts.
  EXPECT_EQ(ReadIniString(options.iniPath, L"CrashUploadTimes", L""),
            std::to_wstring(kStart) + L"," + std::to_wstring(kStart + kHour));
}

TEST_F(CrashUpload, DumpTooLargeCompressedSendsItsFieldsOnly) {
  const std::wstring path = logs + NewestCrashDump(logs);
  std::string dump = ReadFileBytes(path);
  // Bytes that do not compress, after the streams: the dump still reads.
  uint32_t state = 12345;
  // Appends the send limit plus 256 KiB of pseudo-random bytes, so that even compressed the dump
  // stays above kCrashDumpSendLimit.
  for (size_t i = 0; i < kCrashDumpSendLimit + (256u << 10); ++i) {
    state = state * 1103515245u + 12345u;
    dump.push_back(static_cast<char>(state >> 24));
  }
  ASSERT_TRUE(WriteFileBytes(path, dump));
  const int before = StoredCrashReports();
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  ASSERT_EQ(StoredCrashReports(), before + 1);
  const std::string fields = StoredCrashFile(L"report-" + std::to_wstring(before + 1) + L".json");
  // The report still goes out with its fields only: dump_sent 0 and no dump bytes.
  EXPECT_NE(fields.find("\"dump_sent\": \"0\""), std::string::npos) << fields;
  EXPECT_NE(fields.find("\"dump_bytes\": 0"), std::string::npos) << fields;
  EXPECT_NE(fields.find("\"exception\": \"0xC0000005\""), std::string::npos) << fields;
}

TEST_F(CrashUpload, FileThatIsNoDumpIsRemovedAndNothingSent) {
  const std::wstring path = logs + NewestCrashDump(logs);
  std::string dump = ReadFileBytes(path);
  struct Case {
    const char* what;
    std::string bytes;
  };
  // An empty file, a wrong signature followed by 200 zero bytes, and the first 64 bytes of a real
  // dump.
  const Case cases[] = {{"empty", ""}, {"not a dump", "MDMX" + std::string(200, '\0')},
                        {"cut short", dump.substr(0, 64)}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    // Each try comes two hours after the last, so the hourly limit cannot decide the outcome.
    now += 2 * kHour;
    EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kUnreadable) << c.what;
    EXPECT_FALSE(FileExists(path)) << c.what;
    std::string blanked = c.bytes;
    // BlankModuleFolders refuses the same bytes; it takes them by reference to edit, hence the
    // copy.
    EXPECT_FALSE(BlankModuleFolders(blanked)) << c.what;
  }
  EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty());
}

TEST_F(CrashUpload, ReportNamesTheBuildThatCrashedNotTheOneSendingIt) {
  // SetUp's dump carries no account of its run (the sender's own fields
  // stand in, as the first test shows); this one does, as a client's.
  ASSERT_TRUE(DeleteFileW((logs + NewestCrashDump(logs)).c_str()));
  const std::string crashedId = "00112233445566778899aabbccddeeff1";
  // The extra argument carries the run's version, build id and first-start flag, written into the
  // dump as a client run does.
  ASSERT_TRUE(LeaveProbeDump(logs, L"9.8.7.6 " + Utf8ToWide(crashedId) + L" 1"));
  const CrashFacts written = ReadCrashFacts(ReadFileBytes(logs + NewestCrashDump(logs)));
  ASSERT_TRUE(written.found) << "the dump has no comment stream";
  // The sender's own build id and flag differ from the dump's, so the fields show which one the
  // report took.
  options.buildId = "feedfeed";
  options.firstStartAfterUpdate = false;
  const int before = StoredCrashReports();
  ASSERT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  const std::string fields = StoredCrashFile(L"report-" + std::to_wstring(before + 1) + L".json");
  EXPECT_EQ(ReportField(fields, "version"), "9.8.7.6") << fields;
  EXPECT_EQ(ReportField(fields, "build_id"), crashedId) << fields;
  EXPECT_EQ(ReportField(fields, "first_start_after_update"), "1") << fields;
}

namespace {
// A minidump of one stream: a comment holding `text`, `declared` bytes long.
std::string DumpWithComment(const std::string& text, uint32_t declared) {
  // 32 bytes of header, then one 12-byte directory entry, so the stream's text starts at offset
  // 44.
  std::string dump(44, '\0');
  const uint32_t header[] = {0x504D444D, 0xA793, 1, 32};
  // Stream type, declared size and offset; a declared size larger than the text makes the stream
  // run past the end of the dump.
  const uint32_t entry[] = {kCrashFactsStream, declared, 44};
  std::memcpy(dump.data(), header, sizeof(header));
  std::memcpy(dump.data() + 32, entry, sizeof(entry));
  return dump + text;
}
}  // namespace

TEST(CrashFacts, ReadBackFromTheirOwnStreamOnly) {
  struct Case {
    const char* what;
    std::string text;
    uint32_t extra;  // declared beyond the text
    bool found;
    const char* version;
    const char* buildId;
    bool first;
  };
  const CrashFacts made{true, "1.1.5.3", "0a0b0c0d0e0f00112233445566778899a", true};
  // A recognised heading with values of the wrong form is still found but yields empty fields;
  // text without the heading, a stream running past the dump and a 2000-byte tail are not found at
  // all.
  const Case cases[] = {
      {"as written", FormatCrashFacts(made), 0, true, "1.1.5.3", "0a0b0c0d0e0f00112233445566778899a", true},
      {"ending in a null", FormatCrashFacts(made) + '\0', 0, true, "1.1.5.3", "0a0b0c0d0e0f00112233445566778899a", true},
      {"values not ours", "qe crash facts\nversion=1.2 C:\\Users\nbuild_id=XYZ\nfirst_start_after_update=yes\n", 0,
       true, "", "", false},
      {"someone else's comment", "built by hand\nversion=1.0.0.0\n", 0, false, "", "", false},
      {"running past the end", FormatCrashFacts(made), 16, false, "", "", false},
      {"too long to be ours", "qe crash facts\nversion=1.0.0.0\n" + std::string(2000, 'x'), 0, false, "", "", false},
  };
  for (const Case& c : cases) {
    const CrashFacts facts =
        ReadCrashFacts(DumpWithComment(c.text, static_cast<uint32_t>(c.text.size()) + c.extra));
    EXPECT_EQ(facts.found, c.found) << c.what;
    EXPECT_EQ(facts.version, c.version) << c.what;
    EXPECT_EQ(facts.buildId, c.buildId) << c.what;
    EXPECT_EQ(facts.firstStartAfterUpdate, c.first) << c.what;
  }
}

TEST(CrashReportLimits, NextUploadTimeFollowsTheHourAndTheDay) {
  struct Case {
    std::vector<int64_t> sent;
    int64_t now;
    int64_t next;
  };
  const int64_t t = kStart;
  // An attempt exactly an hour ago allows now and one a second later waits a second; three within
  // the day wait for the oldest plus 24 hours (t+19h); a time in the future counts as made now,
  // giving t+1h.
  const Case cases[] = {
      {{}, t, t},
      {{t - kHour}, t, t},
      {{t - kHour + 1}, t, t + 1},
      {{t - 5 * kHour, t - 3 * kHour, t - 2 * kHour}, t, t - 5 * kHour + 24 * kHour},
      {{t - 25 * kHour, t - 3 * kHour, t - 2 * kHour}, t, t},
      {{t + 10 * kHour}, t, t + kHour},  // a clock set back: the limit still holds
  };
  for (const Case& c : cases) EXPECT_EQ(NextCrashUploadTime(c.sent, c.now), c.next) << c.now - t;
  // Recording drops times older than a day and appends now.
  EXPECT_EQ(RecordCrashUpload({t - 25 * kHour, t - 2 * kHour, t - kHour}, t),
            (std::vector<int64_t>{t - 2 * kHour, t - kHour, t}));
  // Parsing skips text, empty items and negative numbers.
  EXPECT_EQ(ParseCrashUploadTimes(L"12,x,,-3,34"), (std::vector<int64_t>{12, 34}));
  EXPECT_EQ(ParseCrashUploadChoice(L"always"), CrashUploadChoice::kAlways);
  EXPECT_EQ(ParseCrashUploadChoice(L"never"), CrashUploadChoice::kNever);
  // Choices match exactly: a capital letter or a trailing space falls back to kAsk.
  EXPECT_EQ(ParseCrashUploadChoice(L"Always "), CrashUploadChoice::kAsk);
}
