// The heartbeat, through the customer-service component, against the local
// portal (tools/portal/routes_service.py). The interval is shortened so
// that "keeps going" shows in a few requests.
#include <gtest/gtest.h>

#include <memory>

#include "CustomerService.h"
#include "ServiceTestSupport.h"
#include "TempFolder.h"
#include "Text.h"

namespace {
class Heartbeat : public ::testing::Test {
 protected:
  void SetUp() override { PortalReset(); }

  // A service whose plugin is missing: only the heartbeat runs.
  std::unique_ptr<CCustomerService> MakeService(DWORD intervalMs, const std::wstring& portalHost = L"",
                                                DWORD timeoutMs = 5000) {
    CCustomerService::Options options;
    options.pluginPath = m_folder / L"KFCser_vg.dll";
    options.portalHost = portalHost;
    options.heartbeatIntervalMs = intervalMs;
    options.heartbeatTimeoutMs = timeoutMs;
    return std::make_unique<CCustomerService>(m_game.GetSafeHwnd(), options);
  }
  void Answer(const wchar_t* answer) { EXPECT_EQ(FetchPage(PortalAddress(L"/cs/__heartbeat?answer=") + answer), L"ok"); }

  TempFolder m_folder;
  TestGameWnd m_game;
};
}  // namespace

TEST_F(Heartbeat, FirstRequestAtOnceWithTheThreeFields) {
  Answer(L"0");
  auto service = MakeService(CHeartbeat::kDefaultIntervalMs);
  EXPECT_TRUE(service->Start(L"t|u1|g2|s3|e|f|g|"));
  ASSERT_TRUE(WaitUntil([&] { return !service->HeartbeatRunning(); }));
  // "0" ended it after one request.
  EXPECT_EQ(HeartbeatPaths(), std::vector<std::wstring>{L"/?m=game&c=heartbeat&userid=u1&g_id=g2&f_id=s3&type=cs"});
}

TEST_F(Heartbeat, AnswerWithOneKeepsItGoingUntilTheVipWindowCloses) {
  auto service = MakeService(5);
  service->Start(L"t|u1|g2|s3|||||");
  ASSERT_TRUE(WaitUntil([] { return HeartbeatPaths().size() >= 3; }));
  EXPECT_TRUE(service->HeartbeatRunning());

  service->OnVipWindowClosed();
  EXPECT_FALSE(service->HeartbeatRunning());
  const size_t sent = HeartbeatPaths().size();
  // A later "ShowIM" does not resume it.
  service->Start(L"t|u9|g2|s3|");
  EXPECT_FALSE(service->HeartbeatRunning());
  service.reset();
  EXPECT_EQ(HeartbeatPaths().size(), sent);
}

TEST_F(Heartbeat, FailedRequestsEndIt) {
  Answer(L"fail");  // an error status with an empty body
  auto service = MakeService(5);
  service->Start(L"t|u1|g2|s3|");
  ASSERT_TRUE(WaitUntil([&] { return !service->HeartbeatRunning(); }));
  EXPECT_EQ(HeartbeatPaths().size(), 1u);

  // Nobody listening at all.
  auto unreachable = MakeService(5, L"127.0.0.1:1");
  unreachable->Start(L"t|u1|g2|s3|");
  EXPECT_TRUE(WaitUntil([&] { return !unreachable->HeartbeatRunning(); }));
}

TEST_F(Heartbeat, NewShowImReplacesTheRunningOne) {
  auto service = MakeService(5);
  service->Start(L"t|first|g|s|");
  ASSERT_TRUE(WaitUntil([] { return !HeartbeatPaths().empty(); }));
  service->Start(L"t|second|g|s|");
  Answer(L"0");
  ASSERT_TRUE(WaitUntil([&] { return !service->HeartbeatRunning(); }));
  const std::vector<std::wstring> paths = HeartbeatPaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_NE(paths.back().find(L"userid=second"), std::wstring::npos);
  // Once the second one started, the first one sent nothing more.
  bool secondSeen = false;
  for (const std::wstring& path : paths) {
    if (path.find(L"userid=second") != std::wstring::npos) secondSeen = true;
    if (secondSeen) {
      EXPECT_EQ(path.find(L"userid=first"), std::wstring::npos);
    }
  }
}

TEST_F(Heartbeat, NoBarStartsNothing) {
  auto service = MakeService(5);
  EXPECT_FALSE(service->Start(L"no bar here"));
  EXPECT_FALSE(service->HeartbeatRunning());
  service.reset();
  EXPECT_TRUE(HeartbeatPaths().empty());
}

namespace {
class HeartbeatBadServer : public Heartbeat {
 protected:
  void TearDown() override { PortalReset(); }
  // Makes the heartbeat's route (the portal's "/") misbehave.
  static void Misbehave(const std::wstring& mode, const std::wstring& extra = L"") {
    PortalMisbehave(L"/", mode, L"&contains=c%3Dheartbeat" + extra);
  }
};
}  // namespace

// Each answer here but the redirect contains a "1", which would keep a
// heartbeat going that read it as a proper answer; the redirect's target
// would show in the portal's record.
TEST_F(HeartbeatBadServer, AnswersThatAreNotAProperOneEndIt) {
  struct Case {
    const wchar_t* mode;
    const wchar_t* extra;
  };
  const Case cases[] = {
      {L"status", L"&status=501"},                       // an error page
      {L"huge", L"&length=70000"},                       // past the answer's cap
      {L"huge", L"&length=unannounced&seconds=2"},       // past it, with no length announced
      {L"redirect", L""},                                // to another origin (the portal, as "localhost")
      {L"short", L""},                                   // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(std::wstring(c.mode) + c.extra));
    PortalReset();
    Misbehave(c.mode, c.extra);
    auto service = MakeService(5);
    service->Start(L"t|u1|g2|s3|");
    ASSERT_TRUE(WaitUntil([&] { return !service->HeartbeatRunning(); }));
    EXPECT_EQ(HeartbeatPaths().size(), 1u);
    // A redirect to another origin is never followed.
    EXPECT_TRUE(PortalRequestsStartingWith(L"/httptest/echo").empty());
  }
}

TEST_F(HeartbeatBadServer, StoppingCancelsARequestInFlight) {
  for (const wchar_t* mode : {L"drip", L"delay", L"hang"}) {
    SCOPED_TRACE(WideToUtf8(mode));
    PortalReset();
    Misbehave(mode, L"&seconds=30&length=1000");  // a length within the answer's cap
    CCustomerService::Options options;
    options.pluginPath = m_folder / L"KFCser_vg.dll";
    options.heartbeatTimeoutMs = 20000;
    auto service = std::make_unique<CCustomerService>(m_game.GetSafeHwnd(), options);
    service->Start(L"t|u1|g2|s3|");
    ASSERT_TRUE(WaitUntil([] { return !HeartbeatPaths().empty(); }));
    Sleep(300);  // the request is under way
    EXPECT_TRUE(service->HeartbeatRunning());
    const ULONGLONG start = GetTickCount64();
    service.reset();
    EXPECT_LT(GetTickCount64() - start, 250u);
  }
}

// A slow network is not a failure: the heartbeat waits up to its whole
// deadline for an answer before giving up for good.
TEST_F(HeartbeatBadServer, SlowAnswerWithinTheDeadlineKeepsItBeating) {
  Misbehave(L"delay", L"&seconds=10&body=1");
  auto service = MakeService(5, L"", CHeartbeat::kDefaultTimeoutMs);
  const ULONGLONG start = GetTickCount64();
  service->Start(L"t|u1|g2|s3|");
  ASSERT_TRUE(WaitUntil([] { return HeartbeatPaths().size() >= 2; }, 25000));
  EXPECT_GE(GetTickCount64() - start, 9500u);  // the second request followed the late answer
  EXPECT_TRUE(service->HeartbeatRunning());
}

TEST_F(HeartbeatBadServer, NoAnswerEndsItAtTheDeadline) {
  constexpr ULONGLONG kDeadlineMs = 30000;
  Misbehave(L"hang", L"&seconds=60");
  auto service = MakeService(5, L"", CHeartbeat::kDefaultTimeoutMs);
  const ULONGLONG start = GetTickCount64();
  service->Start(L"t|u1|g2|s3|");
  ASSERT_TRUE(WaitUntil([&] { return !service->HeartbeatRunning(); }, kDeadlineMs + 15000));
  const ULONGLONG took = GetTickCount64() - start;
  EXPECT_GE(took, kDeadlineMs - 500);
  EXPECT_LT(took, kDeadlineMs + 5000);
  EXPECT_EQ(HeartbeatPaths().size(), 1u);
}
