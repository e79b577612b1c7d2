// The customer-service component with our plugin and with stand-ins, a
// plain window standing in for the game window.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "AppMessages.h"
#include "CustomerService.h"
#include "Deployment.h"
#include "MessageBoxAnswerer.h"
#include "ServiceTestSupport.h"
#include "TempFolder.h"
#include "Text.h"

namespace {
const wchar_t kMissingFunction[] = L"DLL\u51FD\u6570\u5BFB\u627E\u5931\u8D25\uFF01";

template <typename Function>
Function Export(const std::wstring& library, const char* name) {
  HMODULE module = GetModuleHandleW(library.c_str());
  return module ? reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

class CustomerService : public ::testing::Test {
 protected:
  void SetUp() override {
    PortalReset();
    m_game.Drain();
  }
  std::unique_ptr<CCustomerService> MakeService(const std::wstring& pluginPath) {
    CCustomerService::Options options;
    options.pluginPath = pluginPath;
    return std::make_unique<CCustomerService>(m_game.GetSafeHwnd(), options);
  }
  static std::wstring Double(const wchar_t* variant) {
    return ProgramFolder() + L"plugin_double_" + variant + L".dll";
  }
  std::string ChatLinkStart(const char* visitor) const {
    return std::string("http://") + deploy::kServiceHost + "/cs/chat?site=86553620&group=VIPkefu&visitor=" + visitor;
  }

  TestGameWnd m_game;
};
}  // namespace

TEST_F(CustomerService, VipClickSetsTheAccountThenBringsTheChatLink) {
  auto service = MakeService(ProgramFolder() + L"KFCser_vg.dll");
  ASSERT_TRUE(service->Start(L"ticket|20001|g7|s8|e5|e6|e7|"));
  EXPECT_TRUE(service->VipButtonShown());
  EXPECT_FALSE(service->LinkObtained());

  ASSERT_TRUE(service->OnVipButtonClick());
  MSG msg{};
  ASSERT_TRUE(m_game.TakeMessage(WM_SHOWVIPMSG, &msg));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_TRUE(service->LinkObtained());
  const std::string link = WideToUtf8(service->Link());
  EXPECT_EQ(link.rfind(ChatLinkStart("20001"), 0), 0u) << link;
  EXPECT_NE(link.find("ticket=ticket"), std::string::npos) << link;

  // The account was registered with the service under the consultation
  // name, which travels in the system code page.
  const std::wstring name = AnsiToWide(WideToAnsi(L"\u54A8\u8BE2-")) + L"20001";
  const std::wstring record = FetchPage(PortalAddress(L"/__requests"));
  EXPECT_NE(record.find(L"\"visitor\": \"20001\", \"name\": \"" + name + L"\", \"game\": \"g7\", \"server\": \"s8\""),
            std::wstring::npos)
      << WideToUtf8(record);

  // Closing the VIP window forgets the link.
  service->OnVipWindowClosed();
  EXPECT_FALSE(service->LinkObtained());
  EXPECT_TRUE(service->Link().empty());
}

TEST_F(CustomerService, FailedSetAccountOpensNothing) {
  const std::wstring plugin = Double(L"accfails");
  auto service = MakeService(plugin);
  ASSERT_TRUE(service->Start(L"t|u|g|s|"));
  EXPECT_FALSE(service->OnVipButtonClick());
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));
  EXPECT_FALSE(service->LinkObtained());
  EXPECT_TRUE(service->Link().empty());
  const auto linkCalls = Export<int (*)()>(plugin, "double_link_calls");
  ASSERT_NE(linkCalls, nullptr);
  EXPECT_EQ(linkCalls(), 0);
}

TEST_F(CustomerService, IncomingMessageReachesTheGameWindowWithTheLink) {
  auto service = MakeService(ProgramFolder() + L"KFCser_vg.dll");
  ASSERT_TRUE(service->Start(L"t|20002|g|s|"));
  FetchPage(PortalAddress(L"/cs/__send?site=86553620&group=VIPkefu&visitor=20002&text=hi"));
  ASSERT_TRUE(m_game.TakeMessage(WM_VIPMESSAGE, nullptr, 30000));
  const std::string link = WideToUtf8(service->Link());
  EXPECT_EQ(link.rfind(ChatLinkStart("20002"), 0), 0u) << link;
  EXPECT_NE(FetchPage(service->Link()).find(L"<li>hi</li>"), std::wstring::npos);

  // The incoming message's sequence: the link, announced without a click.
  service->OnIncomingMessage();
  MSG msg{};
  ASSERT_TRUE(m_game.TakeMessage(WM_SHOWVIPMSG, &msg, 10000));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_TRUE(service->LinkObtained());
  // Once obtained, further messages do not ask again (a request would have
  // posted by the time Stop has joined it).
  service->OnIncomingMessage();
  service->Stop();
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));
}

// The plugin's calls may wait on the network: the caller (the game window's
// thread) never waits for them, and one request serves any number of messages.
TEST_F(CustomerService, IncomingMessageAsksForTheLinkOnAWorker) {
  const std::wstring plugin = Double(L"accfails");  // "setacc" fails: its result is not looked at here
  auto service = MakeService(plugin);
  ASSERT_TRUE(service->Start(L"t|u|g|s|"));
  const auto hold = Export<void (*)(int)>(plugin, "double_hold_link");
  const auto linkCalls = Export<int (*)()>(plugin, "double_link_calls");
  const auto linkThread = Export<DWORD (*)()>(plugin, "double_link_thread");
  ASSERT_TRUE(hold && linkCalls && linkThread);
  const int callsBefore = linkCalls();

  hold(1);
  service->OnIncomingMessage();  // returns with the plugin still answering
  ASSERT_TRUE(WaitUntil([&] { return linkCalls() == callsBefore + 1; }));
  EXPECT_NE(linkThread(), GetCurrentThreadId());
  EXPECT_TRUE(service->RequestingLink());
  service->OnIncomingMessage();
  service->OnIncomingMessage();
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));
  hold(0);
  MSG msg{};
  ASSERT_TRUE(m_game.TakeMessage(WM_SHOWVIPMSG, &msg, 10000));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(service->Link(), L"http://127.0.0.1:1/double-chat");
  EXPECT_EQ(linkCalls(), callsBefore + 1);
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));

  // A link that arrives after the VIP window closed is not taken: the
  // closed chat does not reopen by itself.
  service->OnVipWindowClosed();
  hold(1);
  service->OnIncomingMessage();
  ASSERT_TRUE(WaitUntil([&] { return linkCalls() == callsBefore + 2; }));
  service->OnVipWindowClosed();
  hold(0);
  ASSERT_TRUE(WaitUntil([&] { return !service->RequestingLink(); }));
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));
  EXPECT_FALSE(service->LinkObtained());
  EXPECT_TRUE(service->Link().empty());

  // Stopping waits for a request in flight; nothing arrives after it.
  hold(1);
  service->OnIncomingMessage();
  ASSERT_TRUE(WaitUntil([&] { return linkCalls() == callsBefore + 3; }));
  std::thread release([&] {
    Sleep(100);
    hold(0);
  });
  service->Stop();
  EXPECT_FALSE(service->RequestingLink());
  release.join();
}

// Without "setacc" the worker shows no box of its own (its owner's thread
// may be waiting for it): it asks the game window to report, and still
// requests the link.
TEST_F(CustomerService, MissingSetAccountOnAnIncomingMessageIsReportedThroughTheGameWindow) {
  MessageBoxAnswerer answerer;
  auto service = MakeService(Double(L"nosetacc"));
  ASSERT_TRUE(service->Start(L"t|u|g|s|"));
  service->OnIncomingMessage();
  EXPECT_TRUE(m_game.TakeMessage(WM_SERVICEMISSING, nullptr, 10000));
  EXPECT_TRUE(m_game.TakeMessage(WM_SHOWVIPMSG, nullptr, 10000));
  EXPECT_TRUE(answerer.Seen().empty());
}

TEST_F(CustomerService, MissingSetAccountIsReported) {
  MessageBoxAnswerer answerer;
  auto service = MakeService(Double(L"nosetacc"));
  ASSERT_TRUE(service->Start(L"t|u|g|s|"));
  EXPECT_FALSE(service->OnVipButtonClick());
  ASSERT_TRUE(answerer.WaitForCount(1));
  EXPECT_EQ(answerer.Seen()[0].text, kMissingFunction);
  EXPECT_EQ(answerer.Seen()[0].caption, L"ZanduSablor");
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));
}

TEST_F(CustomerService, MissingCallbackRegistrationIsReported) {
  MessageBoxAnswerer answerer;
  auto service = MakeService(Double(L"noongetlok"));
  EXPECT_TRUE(service->Start(L"t|u|g|s|"));  // the plugin is set up all the same
  ASSERT_TRUE(answerer.WaitForCount(1));
  EXPECT_EQ(answerer.Seen()[0].text, kMissingFunction);
}

TEST_F(CustomerService, MissingPluginGivesNoButtonButTheHeartbeat) {
  MessageBoxAnswerer answerer;
  TempFolder empty;
  auto service = MakeService(empty / L"KFCser_vg.dll");
  EXPECT_FALSE(service->Start(L"t|u5|g|s|"));
  EXPECT_FALSE(service->VipButtonShown());
  EXPECT_FALSE(service->OnVipButtonClick());
  ASSERT_TRUE(WaitUntil([] { return !HeartbeatPaths().empty(); }));
  EXPECT_NE(HeartbeatPaths()[0].find(L"userid=u5"), std::wstring::npos);
  EXPECT_TRUE(answerer.Seen().empty());
}

TEST_F(CustomerService, NoBarLoadsNoPlugin) {
  TempFolder folder;
  const std::wstring plugin = folder / L"KFCser_vg.dll";
  ASSERT_TRUE(CopyFileW(Double(L"accfails").c_str(), plugin.c_str(), FALSE));
  auto service = MakeService(plugin);
  EXPECT_FALSE(service->Start(L"abc"));
  EXPECT_EQ(GetModuleHandleW(plugin.c_str()), nullptr);
  EXPECT_FALSE(service->HeartbeatRunning());
  EXPECT_FALSE(service->VipButtonShown());
}

TEST_F(CustomerService, StoppingWhileTheHeartbeatAndCallbackRunIsSafe) {
  const std::wstring plugin = Double(L"accfails");
  CCustomerService::Options options;
  options.pluginPath = plugin;
  options.heartbeatIntervalMs = 1;
  auto service = std::make_unique<CCustomerService>(m_game.GetSafeHwnd(), options);
  ASSERT_TRUE(service->Start(L"t|u|g|s|"));
  const auto fire = Export<void (*)(const char*)>(plugin, "double_fire");
  ASSERT_NE(fire, nullptr);

  std::atomic<bool> stop{false};
  std::vector<std::thread> plugin_threads;
  for (int i = 0; i < 3; ++i) {
    plugin_threads.emplace_back([&] {
      while (!stop) fire("http://127.0.0.1:1/\xE4\xBD\xA0");
    });
  }
  ASSERT_TRUE(WaitUntil([] { return HeartbeatPaths().size() >= 2; }));
  ASSERT_TRUE(m_game.TakeMessage(WM_VIPMESSAGE, nullptr, 10000));
  EXPECT_EQ(service->Link(), L"http://127.0.0.1:1/\u4F60");

  service.reset();  // stops and joins the heartbeat while the callbacks go on
  Sleep(50);
  m_game.Drain();
  const size_t sent = HeartbeatPaths().size();
  // Callbacks after the stop reach nobody.
  fire("http://late");
  EXPECT_FALSE(m_game.TakeMessage(WM_VIPMESSAGE, nullptr, 100));
  stop = true;
  for (std::thread& t : plugin_threads) t.join();
  EXPECT_EQ(HeartbeatPaths().size(), sent);
}
