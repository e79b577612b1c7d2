// The customer-service plugin, loaded as the client loads it, against the
// local portal's customer-service routes (tools/portal/routes_service.py).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "Deployment.h"
#include "HttpClient.h"
#include "Portal.h"
#include "StuckRequests.h"
#include "TempFolder.h"
#include "Text.h"

namespace {
using InitFn = int(__cdecl*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                             const char*, const char*, const char*);
using Callback = void(__stdcall*)(const char*);
using OnGetLokFn = void(__stdcall*)(Callback);
using SetAccFn = int(__cdecl*)(const char*, const char*, const char*, const char*);
using SetLnkFn = const char*(__cdecl*)(const char*, const char*, const char*, const char*, const char*);
using EndPollFn = void(__cdecl*)();

const std::wstring kPortal = std::wstring(L"http://") + deploy::kPortalHost;
const char kSite[] = "86553620";
const char kGroup[] = "VIPkefu";
const std::string kPrefix = WideToAnsi(L"咨询-");  // as the client passes it

// What the callback saw, from whichever thread called it.
struct Delivery {
  HANDLE arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> thread{0};
  std::string link;
  ~Delivery() { CloseHandle(arrived); }
};
Delivery* g_delivery = nullptr;

void __stdcall OnMessage(const char* link) {
  g_delivery->link = link ? link : "";
  g_delivery->thread = GetCurrentThreadId();
  SetEvent(g_delivery->arrived);
}

template <typename Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    FetchPage(kPortal + L"/__reset");
    m_module = LoadLibraryExW((ProgramFolder() + L"KFCser_vg.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(m_module, nullptr);
    m_init = Export<InitFn>(m_module, "init");
    m_onGetLok = Export<OnGetLokFn>(m_module, "ongetlok");
    m_setAcc = Export<SetAccFn>(m_module, "setacc");
    m_setLnk = Export<SetLnkFn>(m_module, "setlnk");
    m_endPoll = Export<EndPollFn>(m_module, "qe_endpoll");
    ASSERT_TRUE(m_init && m_onGetLok && m_setAcc && m_setLnk && m_endPoll);
  }
  void TearDown() override {
    if (m_endPoll) m_endPoll();
    if (m_module) FreeLibrary(m_module);
  }
  bool Init(const char* host, const char* user) {
    // host, site, group, field 2, 5, 3, 6, 4, 7, tag: as the client calls it.
    return (m_init(host, kSite, kGroup, user, "f5", "g77", "f6", "s88", "f7", "cs") & 0xFF) != 0;
  }

  HMODULE m_module = nullptr;
  InitFn m_init = nullptr;
  OnGetLokFn m_onGetLok = nullptr;
  SetAccFn m_setAcc = nullptr;
  SetLnkFn m_setLnk = nullptr;
  EndPollFn m_endPoll = nullptr;
};
}  // namespace

TEST_F(Plugin, InitAccountAndLinkTalkToTheService) {
  ASSERT_TRUE(Init(deploy::kServiceHost, "10001"));
  EXPECT_TRUE(m_setAcc(kSite, kGroup, kPrefix.c_str(), "10001") & 0xFF);

  const char* link = m_setLnk(kSite, kGroup, "ticket1", kPrefix.c_str(), "10001");
  ASSERT_NE(link, nullptr);
  const std::string first = link;
  EXPECT_EQ(first.rfind(std::string("http://") + deploy::kServiceHost + "/cs/chat?site=86553620&group=VIPkefu&visitor=10001", 0), 0u)
      << first;
  // The text handed out stays as it was after later calls.
  m_setLnk(kSite, kGroup, "ticket2", kPrefix.c_str(), "10001");
  EXPECT_EQ(std::string(link), first);

  // The link opens this visitor's chat page, under the name it registered.
  const std::wstring name = AnsiToWide(kPrefix) + L"10001";
  EXPECT_NE(FetchPage(Utf8ToWide(first)).find(L"<h1>" + name + L"</h1>"), std::wstring::npos);

  const std::wstring recorded = FetchPage(kPortal + L"/__requests");
  EXPECT_NE(recorded.find(L"\"path\": \"/cs/ping\""), std::wstring::npos) << WideToUtf8(recorded);
  EXPECT_NE(recorded.find(L"\"site\": \"86553620\", \"group\": \"VIPkefu\", \"tag\": \"cs\""), std::wstring::npos);
  EXPECT_NE(recorded.find(L"\"visitor\": \"10001\", \"name\": \"" + name + L"\", \"game\": \"g77\", \"server\": \"s88\""),
            std::wstring::npos)
      << WideToUtf8(recorded);
}

TEST_F(Plugin, UnreachableServiceFailsWithoutHarm) {
  EXPECT_FALSE(Init("127.0.0.1:1", "10002"));
  EXPECT_FALSE(m_setAcc(kSite, kGroup, kPrefix.c_str(), "10002") & 0xFF);
  const char* link = m_setLnk(kSite, kGroup, "t", kPrefix.c_str(), "10002");
  ASSERT_NE(link, nullptr);
  m_onGetLok(&OnMessage);  // polling an unreachable server must not hurt either
}

TEST_F(Plugin, MessageReachesTheCallbackOnThePluginsThread) {
  Delivery delivery;
  g_delivery = &delivery;
  ASSERT_TRUE(Init(deploy::kServiceHost, "10003"));
  m_onGetLok(&OnMessage);
  FetchPage(kPortal + L"/cs/__send?site=86553620&group=VIPkefu&visitor=10003&text=%E4%BD%A0%E5%A5%BD");
  ASSERT_EQ(WaitForSingleObject(delivery.arrived, 30000), WAIT_OBJECT_0);
  EXPECT_NE(delivery.thread.load(), GetCurrentThreadId());
  EXPECT_EQ(delivery.link.rfind(std::string("http://") + deploy::kServiceHost + "/cs/chat?", 0), 0u) << delivery.link;
  EXPECT_NE(delivery.link.find("visitor=10003"), std::string::npos) << delivery.link;
  EXPECT_NE(FetchPage(Utf8ToWide(delivery.link)).find(L"<li>你好</li>"), std::wstring::npos);
  m_onGetLok(nullptr);
  g_delivery = nullptr;
}

// The host that knows this library ends the poll with its own call; a host
// of the contract alone may register a null callback instead.
TEST_F(Plugin, WatcherKeepsTheLibraryUntilItIsStopped) {
  for (const bool endPoll : {true, false}) {
    SCOPED_TRACE(endPoll ? "end of poll" : "null callback");
    if (!m_module) SetUp();
    ASSERT_TRUE(Init(deploy::kServiceHost, "10004"));
    m_onGetLok(&OnMessage);
    // The host lets go: the watcher's own reference keeps the code mapped.
    ASSERT_TRUE(FreeLibrary(m_module));
    EXPECT_EQ(GetModuleHandleW(L"KFCser_vg.dll"), m_module);
    if (endPoll) {
      m_endPoll();
    } else {
      m_onGetLok(nullptr);
    }
    m_endPoll = nullptr;
    m_module = nullptr;
    // The stopped watcher drops its reference and the library goes away.
    for (int i = 0; i < 200 && GetModuleHandleW(L"KFCser_vg.dll"); ++i) Sleep(50);
    EXPECT_EQ(GetModuleHandleW(L"KFCser_vg.dll"), nullptr);
  }
}

TEST_F(Plugin, EndOfPollStopsPollingAndForgetsTheCallback) {
  const auto polls = [] { return PortalRequestsStartingWith(L"/cs/poll?").size(); };
  // Kept for the process: a callback already under way when the poll ends may still arrive.
  static Delivery delivery;
  g_delivery = &delivery;
  ASSERT_TRUE(Init(deploy::kServiceHost, "10005"));
  m_onGetLok(&OnMessage);
  for (int i = 0; i < 300 && polls() < 2; ++i) Sleep(50);
  ASSERT_GE(polls(), 2u);
  m_endPoll();
  Sleep(300);  // a poll under way may still land
  const size_t atEnd = polls();
  FetchPage(kPortal + L"/cs/__send?site=86553620&group=VIPkefu&visitor=10005&text=hi");
  Sleep(2500);  // more than two poll intervals
  EXPECT_EQ(polls(), atEnd);
  EXPECT_EQ(WaitForSingleObject(delivery.arrived, 0), WAIT_TIMEOUT);

  // A later registration starts it again.
  m_onGetLok(&OnMessage);
  EXPECT_EQ(WaitForSingleObject(delivery.arrived, 30000), WAIT_OBJECT_0);
}

// The plugin carries its own copy of the HTTP code; its stuck requests and
// the host's count against one bound for the process. Where closing a
// request's handles ends the blocked call (Windows) nothing stays stuck.
TEST_F(Plugin, ItsStuckRequestsAndTheHostsShareOneBound) {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "closing the handles ends the blocked calls here";
  // A status line, then the headers a byte a second: the sending never ends.
  PortalMisbehave(L"/cs/ping", L"headerdrip", L"&seconds=60");
  EXPECT_FALSE(Init(deploy::kServiceHost, "10005"));  // left stuck in the plugin
  std::wstring body;
  for (long i = 1; i < kMaxStuckRequests; ++i) {
    CHttpClient http;  // and the rest in the host's own code
    http.SetDeadline(300);
    EXPECT_EQ(http.Get(kPortal + L"/cs/ping?host=1", body), CHttpClient::kTimedOut);
  }

  // Every place is taken: the host's next request and the plugin's fail at
  // once, without reaching the server.
  const ULONGLONG start = GetTickCount64();
  CHttpClient http;
  http.SetDeadline(300);
  EXPECT_EQ(http.Get(kPortal + L"/cs/ping?host=1", body), CHttpClient::kFailed);
  EXPECT_FALSE(Init(deploy::kServiceHost, "10005"));
  EXPECT_LT(GetTickCount64() - start, 500u);
  EXPECT_EQ(PortalRequestsStartingWith(L"/cs/ping").size(), static_cast<size_t>(kMaxStuckRequests));

  // The server lets go: the stuck threads end and both work again.
  PortalReset();
  EXPECT_TRUE(Init(deploy::kServiceHost, "10005"));
  EXPECT_EQ(http.Get(kPortal + L"/cs/ping?site=1", body), CHttpClient::kOk);
}
