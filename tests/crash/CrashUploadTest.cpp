// Crash reports: a real dump (a test program faults two calls down) read,
// blanked and sent to the local portal, which stores what it receives; the
// portal refusing or stalling keeps the dump; the rate limit on an injected
// clock.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "CrashReport.h"
#include "CrashUpload.h"
#include "HttpClient.h"
#include "Portal.h"
#include "Settings.h"
#include "TempFolder.h"
#include "Text.h"

namespace {
constexpr int64_t kHour = 60 * 60;
constexpr int64_t kStart = 1800000000;  // an arbitrary second

std::string Gunzip(const std::string& packed) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
  std::string out;
  char chunk[65536];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof(chunk);
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof(chunk) - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : std::string();
}

std::string Utf16(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string PortalBytes(const std::wstring& path) {
  CHttpClient http;
  http.SetTimeout(10000);
  std::string body;
  EXPECT_EQ(http.GetBytes(PortalAddress(path), body), CHttpClient::kOk) << WideToUtf8(path);
  return body;
}

int StoredReports() { return _wtoi(PortalGet(L"/__crashes").c_str()); }

class CrashUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    PortalReset();
    CreateDirectoryW(logs.c_str(), nullptr);
    ASSERT_TRUE(Crash());
    options.url = PortalAddress(L"/crash");
    options.logFolder = logs;
    options.iniPath = folder / L"static.ini";
    options.clientVersion = L"1.2.3.4";
    options.deadlineMs = 5000;
    options.now = [this] { return now; };
  }
  void TearDown() override { PortalReset(); }

  // The probe faults in WriteThroughNowhere and leaves a dump in logs.
  bool Crash() {
    const std::wstring quoted = L"\"" + logs.substr(0, logs.size() - 1) + L"\" access-deep";
    return RunProgram(ProgramFolder() + L"diag_probe.exe", quoted, 60000).finished && !NewestCrashDump(logs).empty();
  }
  bool DumpKept() const { return !NewestCrashDump(logs).empty(); }

  TempFolder folder;
  const std::wstring logs = folder / L"logs\\";
  CrashUploadOptions options;
  int64_t now = kStart;
};
}  // namespace

TEST_F(CrashUpload, OneReportReachesThePortalBlankedWithItsFieldsAndTheDumpGoes) {
  const std::string original = ReadFileBytes(logs + NewestCrashDump(logs));
  const std::string folderName = Utf16(ProgramFolder().substr(0, ProgramFolder().size() - 1));
  ASSERT_NE(original.find(folderName), std::string::npos) << "the probe's dump should name its folder";
  const int before = StoredReports();

  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  EXPECT_FALSE(DumpKept());
  ASSERT_EQ(StoredReports(), before + 1);
  const std::wstring name = L"/__crashes/report-" + std::to_wstring(before + 1);
  const std::string dump = Gunzip(PortalBytes(name + L".dmp.gz"));
  ASSERT_GE(dump.size(), 32u);
  EXPECT_EQ(dump.substr(0, 4), "MDMP");
  EXPECT_EQ(dump.size(), original.size());
  EXPECT_EQ(dump.find(folderName), std::string::npos) << "the module folders are blanked";
  EXPECT_NE(dump.find(Utf16(L"diag_probe.exe")), std::string::npos) << "the file names stay";
  const DumpFault fault = ReadDumpFault(dump);
  EXPECT_EQ(fault.code, 0xC0000005u);
  EXPECT_EQ(fault.module, L"diag_probe.exe");

  const std::string fields = PortalBytes(name + L".json");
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
  const Case cases[] = {{L"status", L"&status=503"}, {L"drip", L"&seconds=20"}, {L"status", L"&status=413"}};
  for (const Case& c : cases) {
    PortalReset();
    PortalMisbehave(L"/crash", c.mode, c.extra);
    const int before = StoredReports();
    EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kFailed) << c.mode << c.extra;
    EXPECT_TRUE(DumpKept()) << c.mode;
    EXPECT_EQ(StoredReports(), before) << c.mode;
    EXPECT_EQ(PortalRequestsStartingWith(L"/crash").size(), 1u) << c.mode;
    // Within the hour nothing goes out, whatever the portal does now.
    PortalReset();
    now += kHour - 60;
    EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kWaiting) << c.mode;
    EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty()) << c.mode;
    now += 2 * kHour;
  }
  // The fourth try in a day would be one too many; a day after the first it goes.
  PortalReset();
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kWaiting);
  now = kStart + 24 * kHour;
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  EXPECT_FALSE(DumpKept());
}

TEST_F(CrashUpload, SecondCrashWithinTheHourIsSentNoSoonerThanTheLimit) {
  ASSERT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  now += 20 * 60;
  ASSERT_TRUE(Crash());
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kWaiting);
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
  for (size_t i = 0; i < kCrashDumpSendLimit + (256u << 10); ++i) {
    state = state * 1103515245u + 12345u;
    dump.push_back(static_cast<char>(state >> 24));
  }
  ASSERT_TRUE(WriteFileBytes(path, dump));
  const int before = StoredReports();
  EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kSent);
  ASSERT_EQ(StoredReports(), before + 1);
  const std::string fields = PortalBytes(L"/__crashes/report-" + std::to_wstring(before + 1) + L".json");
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
  const Case cases[] = {{"empty", ""}, {"not a dump", "MDMX" + std::string(200, '\0')},
                        {"cut short", dump.substr(0, 64)}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    now += 2 * kHour;
    EXPECT_EQ(UploadNewestCrashDump(options, nullptr), CrashUploadOutcome::kUnreadable) << c.what;
    EXPECT_FALSE(FileExists(path)) << c.what;
    std::string blanked = c.bytes;
    EXPECT_FALSE(BlankModuleFolders(blanked)) << c.what;
  }
  EXPECT_TRUE(PortalRequestsStartingWith(L"/crash").empty());
}

TEST(CrashReportLimits, NextUploadTimeFollowsTheHourAndTheDay) {
  struct Case {
    std::vector<int64_t> sent;
    int64_t now;
    int64_t next;
  };
  const int64_t t = kStart;
  const Case cases[] = {
      {{}, t, t},
      {{t - kHour}, t, t},
      {{t - kHour + 1}, t, t + 1},
      {{t - 5 * kHour, t - 3 * kHour, t - 2 * kHour}, t, t - 5 * kHour + 24 * kHour},
      {{t - 25 * kHour, t - 3 * kHour, t - 2 * kHour}, t, t},
      {{t + 10 * kHour}, t, t + kHour},  // a clock set back: the limit still holds
  };
  for (const Case& c : cases) EXPECT_EQ(NextCrashUploadTime(c.sent, c.now), c.next) << c.now - t;
  EXPECT_EQ(RecordCrashUpload({t - 25 * kHour, t - 2 * kHour, t - kHour}, t),
            (std::vector<int64_t>{t - 2 * kHour, t - kHour, t}));
  EXPECT_EQ(ParseCrashUploadTimes(L"12,x,,-3,34"), (std::vector<int64_t>{12, 34}));
  EXPECT_EQ(ParseCrashUploadChoice(L"always"), CrashUploadChoice::kAlways);
  EXPECT_EQ(ParseCrashUploadChoice(L"never"), CrashUploadChoice::kNever);
  EXPECT_EQ(ParseCrashUploadChoice(L"Always "), CrashUploadChoice::kAsk);
}
