// The HTTP client against servers that misbehave (tools/portal/misbehave.py):
// every request ends within its deadline or at a cancel, and what is not a
// whole 2xx body is never reported as one. These wait on time-outs, so they
// run under a short CTest limit of their own.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <thread>

#include "HttpClient.h"
#include "Portal.h"
#include "StuckRequests.h"
#include "Text.h"

namespace {
constexpr wchar_t kRoute[] = L"/httptest/echo";

ULONGLONG Since(ULONGLONG start) { return GetTickCount64() - start; }

// The threads of this process, as the system lists them.
long ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  long count = 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// Waits up to `ms` for the thread count to come down to `most`; the count.
long ThreadCountSettlingTo(long most, DWORD ms) {
  const ULONGLONG start = GetTickCount64();
  long count = ThreadCount();
  while (count > most && Since(start) < ms) {
    Sleep(100);
    count = ThreadCount();
  }
  return count;
}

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

// A server that sends a status line and then its headers a byte a second
// keeps a request's thread in the sending of the request, where nothing
// asked to stop is heard. Each request that ran out of time leaves such a
// thread behind (unless closing its handles ends the call, as on Windows);
// at most kMaxStuckRequests of them are let be, after which a request fails
// at once, without reaching the server, until one of them ends.
TEST_F(HttpClientBadServer, StuckRequestThreadsAreBounded) {
  constexpr wchar_t kDrip[] = L"/httptest/echo?drip=1";
  CHttpClient warm;  // WinINet's own threads start with the first request
  std::wstring body;
  ASSERT_EQ(warm.Get(PortalAddress(kRoute), body), CHttpClient::kOk);
  const long before = ThreadCount();

  PortalMisbehave(kRoute, L"headerdrip", L"&contains=drip&seconds=60");
  long most = before;
  int timedOut = 0, refused = 0;
  for (int round = 0; round < 2 * kMaxStuckRequests + 2; ++round) {
    SCOPED_TRACE(round);
    CHttpClient http;
    http.SetTimeout(5000);  // per step: a byte a second never runs it out
    http.SetDeadline(500);
    const ULONGLONG start = GetTickCount64();
    const int result = http.Get(PortalAddress(kDrip), body);
    const ULONGLONG took = Since(start);
    most = std::max(most, ThreadCount());
    if (result == CHttpClient::kTimedOut) {
      ++timedOut;
      EXPECT_GE(took, 450u);
      EXPECT_EQ(refused, 0) << "a request ran after one was refused";
    } else {
      EXPECT_EQ(result, CHttpClient::kFailed);
      EXPECT_LT(took, 200u) << "a refused request fails at once";
      ++refused;
    }
  }
  EXPECT_LE(most, before + kMaxStuckRequests);
  // Where closing the handles ends the blocked call no thread is left
  // behind and nothing is refused; where it does not (Wine), the places
  // fill and every later request is refused.
  if (refused > 0) {
    EXPECT_EQ(timedOut, kMaxStuckRequests);
    EXPECT_EQ(PortalRequestsStartingWith(kDrip).size(), static_cast<size_t>(kMaxStuckRequests));
  } else {
    EXPECT_LE(ThreadCountSettlingTo(before, 5000), before);
  }

  // The server stops dripping: the stuck threads end, their places are
  // free again and requests work.
  PortalReset();
  EXPECT_LE(ThreadCountSettlingTo(before, 5000), before);
  CHttpClient after;
  EXPECT_EQ(after.Get(PortalAddress(kRoute), body), CHttpClient::kOk);
  EXPECT_EQ(body, L"ok");
}
