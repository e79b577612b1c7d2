// The heartbeat, through the customer-service component, against the local
// portal (tools/portal/routes_service.py). The interval is shortened so
// that "keeps going" shows in a few requests.
#include <gtest/gtest.h>

#include <memory>

#include "CustomerService.h"
#include "ServiceTestSupport.h"
#include "TempFolder.h"

namespace {
class Heartbeat : public ::testing::Test {
 protected:
  void SetUp() override { PortalReset(); }

  // A service whose plugin is missing: only the heartbeat runs.
  std::unique_ptr<CCustomerService> MakeService(DWORD intervalMs, const std::wstring& portalHost = L"") {
    CCustomerService::Options options;
    options.pluginPath = m_folder / L"KFCser_vg.dll";
    options.portalHost = portalHost;
    options.heartbeatIntervalMs = intervalMs;
    options.heartbeatTimeoutMs = 5000;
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
  EXPECT_FALSE(service->Start(L"t|u1|g2|s3|e|f|g|"));  // no plugin: no VIP button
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
