// The HTTP client against servers that misbehave (tools/portal/misbehave.py):
// every request ends within its deadline or at a cancel, and what is not a
// whole 2xx body is never reported as one. These wait on time-outs, so they
// run under a short CTest limit of their own.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "HttpClient.h"
#include "Portal.h"
#include "Text.h"

namespace {
constexpr wchar_t kRoute[] = L"/httptest/echo";

ULONGLONG Since(ULONGLONG start) { return GetTickCount64() - start; }

class HttpClientBadServer : public ::testing::Test {
 protected:
  void SetUp() override { PortalReset(); }
  void TearDown() override { PortalReset(); }
};
}  // namespace

TEST_F(HttpClientBadServer, WholeRequestDeadlineEndsADrippingBody) {
  // Headers at once, then a byte a second: no single read ever times out.
  PortalMisbehave(kRoute, L"drip", L"&seconds=20");
  CHttpClient http;
  http.SetTimeout(1000);
  http.SetDeadline(1500);
  std::wstring body = L"stale";
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(http.Get(PortalAddress(kRoute), body), CHttpClient::kTimedOut);
  EXPECT_LT(Since(start), 4000u);
  EXPECT_GE(Since(start), 1400u);
  EXPECT_TRUE(body.empty());

  // Headers that never come are bounded the same way.
  PortalMisbehave(kRoute, L"delay", L"&seconds=20");
  const ULONGLONG again = GetTickCount64();
  EXPECT_EQ(http.Get(PortalAddress(kRoute), body), CHttpClient::kTimedOut);
  EXPECT_LT(Since(again), 4000u);
}

TEST_F(HttpClientBadServer, CancelFromAnotherThreadEndsABlockedRequest) {
  PortalMisbehave(kRoute, L"hang", L"&seconds=20");
  CHttpClient http;  // the default deadline is far away
  std::thread canceller([&] {
    Sleep(300);
    http.Cancel();
  });
  std::wstring body = L"stale";
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(http.Get(PortalAddress(kRoute), body), CHttpClient::kCancelled);
  EXPECT_LT(Since(start), 2000u);
  canceller.join();
  EXPECT_TRUE(body.empty());
  // A cancelled client stays cancelled, without traffic.
  PortalReset();
  EXPECT_EQ(http.Get(PortalAddress(kRoute), body), CHttpClient::kCancelled);
  EXPECT_TRUE(PortalRequests().empty());

  // The caller's own event does the same, for a dripping body too.
  PortalMisbehave(kRoute, L"drip", L"&seconds=20");
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CHttpClient other;
  other.SetCancelEvent(stop);
  std::thread signaller([&] {
    Sleep(300);
    SetEvent(stop);
  });
  const ULONGLONG second = GetTickCount64();
  EXPECT_EQ(other.Get(PortalAddress(kRoute), body), CHttpClient::kCancelled);
  EXPECT_LT(Since(second), 2000u);
  signaller.join();
  CloseHandle(stop);
}

TEST_F(HttpClientBadServer, OnlyAWhole2xxBodyIsSuccess) {
  struct Case {
    const wchar_t* mode;
    const wchar_t* extra;
    size_t cap;  // 0: the client's default
    int result;
    DWORD status;
  };
  const Case cases[] = {
      {L"short", L"", 0, CHttpClient::kFailed, 200},      // 10 of 100000 announced bytes, then closed
      {L"status", L"&status=404", 0, CHttpClient::kHttpStatus, 404},
      {L"status", L"&status=500", 0, CHttpClient::kHttpStatus, 500},
      {L"huge", L"&length=200000", 65536, CHttpClient::kFailed, 200},
      {L"huge", L"&length=unannounced&seconds=3", 65536, CHttpClient::kFailed, 200},
      {L"huge", L"&length=65536", 65536, CHttpClient::kOk, 200},  // exactly the cap is still fine
      {L"delay", L"&seconds=1", 0, CHttpClient::kOk, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(std::wstring(c.mode) + c.extra));
    PortalMisbehave(kRoute, c.mode, c.extra);
    CHttpClient http;
    http.SetDeadline(10000);
    if (c.cap) http.SetBodyCap(c.cap);
    std::wstring body = L"stale";
    EXPECT_EQ(http.Get(PortalAddress(kRoute), body), c.result);
    EXPECT_EQ(http.Status(), c.status);
    if (c.result != CHttpClient::kOk) {
      EXPECT_TRUE(body.empty());
    }
  }
}

TEST_F(HttpClientBadServer, RedirectsToAnotherOriginAreFollowedOnlyWhenAllowed) {
  // The portal's default target is the same server named "localhost": another origin.
  const std::wstring sameOrigin = L"&to=" + PortalAddress(L"/httptest/echo?same=1");
  struct Case {
    const wchar_t* extra;
    bool sameOriginOnly;
    int result;
    const wchar_t* reached;  // the redirect's target as the portal records it; null: not reached
  };
  const Case cases[] = {
      {L"", true, CHttpClient::kHttpStatus, nullptr},
      {L"", false, CHttpClient::kOk, L"/httptest/echo?redirected=1"},
      {sameOrigin.c_str(), true, CHttpClient::kOk, L"/httptest/echo?same=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.extra) + (c.sameOriginOnly ? " same origin only" : ""));
    PortalReset();
    PortalMisbehave(L"/httptest/moved", L"redirect", c.extra);
    CHttpClient http;
    http.FollowSameOriginRedirectsOnly(c.sameOriginOnly);
    std::wstring body;
    EXPECT_EQ(http.Get(PortalAddress(L"/httptest/moved"), body), c.result);
    if (c.result == CHttpClient::kOk) {
      EXPECT_EQ(body, L"ok");
      EXPECT_EQ(http.Status(), 200u);
    } else {
      EXPECT_EQ(http.Status(), 302u);
    }
    const auto reached = PortalRequestsStartingWith(L"/httptest/echo");
    if (c.reached) {
      EXPECT_EQ(reached, std::vector<std::wstring>{c.reached});
    } else {
      EXPECT_TRUE(reached.empty());
    }
  }
}
