// The customer-service component with our plugin and with stand-ins, a
// plain window standing in for the game window.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "AppMessages.h"
#include "CustomerService.h"
#include "Deployment.h"
#include "MessageBoxAnswerer.h"
#include "PluginCalls.h"
#include "ServiceTestSupport.h"
#include "TempFolder.h"
#include "Text.h"
#include "WindowTask.h"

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
  // A service on the stand-in window whose updates the test records.
  CCustomerService::Options OptionsFor(const std::wstring& pluginPath) {
    CCustomerService::Options options;
    options.pluginPath = pluginPath;
    options.onUpdate = [this](const CCustomerService::Update& update) { m_updates.push_back(update); };
    return options;
  }
  std::unique_ptr<CCustomerService> MakeService(const std::wstring& pluginPath) {
    return std::make_unique<CCustomerService>(m_game.GetSafeHwnd(), OptionsFor(pluginPath));
  }
  // What the plugin's callback reports comes to the game window's thread as
  // a task, which posts WM_VIPMESSAGE there: runs the tasks that come until
  // that message is queued, and takes it.
  bool TakeVipMessage(DWORD limitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
      if (m_game.TakeMessage(WM_VIPMESSAGE)) return true;
      MSG task{};
      if (m_game.TakeMessage(WindowTaskMessage(), &task, 10)) DispatchMessageW(&task);
      if (GetTickCount64() >= end) return m_game.TakeMessage(WM_VIPMESSAGE);
    }
  }
  // Takes the next outcome of the worker off the game window's queue, not yet run.
  bool TakeOutcome(MSG* out, DWORD limitMs) { return m_game.TakeMessage(WindowTaskMessage(), out, limitMs); }
  // No outcome comes within `limitMs` (one that does is run, as the window would).
  bool NoOutcome(DWORD limitMs) {
    MSG msg{};
    if (!TakeOutcome(&msg, limitMs)) return true;
    DispatchMessageW(&msg);
    return false;
  }
  // Runs a taken outcome as the game window does; what it asked of the
  // window (nothing when the outcome was dropped).
  CCustomerService::Update Run(const MSG& outcome) {
    const size_t before = m_updates.size();
    DispatchMessageW(&outcome);
    return m_updates.size() > before ? m_updates.back() : CCustomerService::Update{};
  }
  static std::wstring Double(const wchar_t* variant) {
    return ProgramFolder() + L"plugin_double_" + variant + L".dll";
  }
  // Takes the worker's next outcome as the game window does; what it asks of
  // the window, or a test failure when none came.
  CCustomerService::Update Deliver(DWORD limitMs = 10000) {
    MSG msg{};
    const bool taken = TakeOutcome(&msg, limitMs);
    EXPECT_TRUE(taken) << "no outcome from the worker";
    return taken ? Run(msg) : CCustomerService::Update{};
  }
  // Starts the service and takes the set-up's outcome.
  CCustomerService::Update StartAndSetUp(CCustomerService& service, const wchar_t* parameter) {
    EXPECT_TRUE(service.Start(parameter));
    EXPECT_TRUE(service.SettingUp());
    const CCustomerService::Update update = Deliver();
    EXPECT_FALSE(service.SettingUp());
    return update;
  }
  // The calls a plugin double received so far, "name;" each.
  static std::string Journal(const std::wstring& plugin) {
    const auto journal = Export<void (*)(char*, int)>(plugin, "double_journal");
    EXPECT_NE(journal, nullptr);
    if (!journal) return {};
    std::string text(64 * 1024, '\0');
    journal(text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
  }
  std::string ChatLinkStart(const char* visitor) const {
    return std::string("http://") + deploy::kServiceHost + "/cs/chat?site=86553620&group=VIPkefu&visitor=" + visitor;
  }

  TestGameWnd m_game;
  std::vector<CCustomerService::Update> m_updates;
};
}  // namespace

TEST_F(CustomerService, VipClickSetsTheAccountThenBringsTheChatLink) {
  auto service = MakeService(ProgramFolder() + L"KFCser_vg.dll");
  EXPECT_FALSE(service->OnVipButtonClick());  // nothing set up yet
  const CCustomerService::Update update = StartAndSetUp(*service, L"ticket|20001|g7|s8|e5|e6|e7|");
  EXPECT_TRUE(update.buttonAppeared);
  EXPECT_FALSE(update.reportMissing);
  EXPECT_TRUE(service->VipButtonShown());
  EXPECT_FALSE(service->LinkObtained());

  ASSERT_TRUE(service->OnVipButtonClick());
  Deliver();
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
  EXPECT_TRUE(StartAndSetUp(*service, L"t|u|g|s|").buttonAppeared);
  EXPECT_TRUE(service->OnVipButtonClick());
  EXPECT_FALSE(Deliver().reportMissing);
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));
  EXPECT_FALSE(service->LinkObtained());
  EXPECT_TRUE(service->Link().empty());
  const auto linkCalls = Export<int (*)()>(plugin, "double_link_calls");
  ASSERT_NE(linkCalls, nullptr);
  EXPECT_EQ(linkCalls(), 0);
}

TEST_F(CustomerService, IncomingMessageReachesTheGameWindowWithTheLink) {
  auto service = MakeService(ProgramFolder() + L"KFCser_vg.dll");
  StartAndSetUp(*service, L"t|20002|g|s|");
  FetchPage(PortalAddress(L"/cs/__send?site=86553620&group=VIPkefu&visitor=20002&text=hi"));
  ASSERT_TRUE(TakeVipMessage(30000));
  const std::string link = WideToUtf8(service->Link());
  EXPECT_EQ(link.rfind(ChatLinkStart("20002"), 0), 0u) << link;
  EXPECT_NE(FetchPage(service->Link()).find(L"<li>hi</li>"), std::wstring::npos);

  // The incoming message's sequence: the link, announced without a click.
  service->OnIncomingMessage();
  EXPECT_TRUE(service->RequestingLink());
  Deliver();
  EXPECT_FALSE(service->RequestingLink());
  MSG msg{};
  ASSERT_TRUE(m_game.TakeMessage(WM_SHOWVIPMSG, &msg, 10000));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_TRUE(service->LinkObtained());
  // Once obtained, further messages do not ask again.
  service->OnIncomingMessage();
  EXPECT_FALSE(service->RequestingLink());
  EXPECT_TRUE(NoOutcome(500));
}

// The plugin's calls may wait on the network: the caller (the game window's
// thread) never waits for them, and one request serves any number of messages.
TEST_F(CustomerService, IncomingMessageAsksForTheLinkOnAWorker) {
  const std::wstring plugin = Double(L"accfails");  // "setacc" fails: its result is not looked at here
  auto service = MakeService(plugin);
  StartAndSetUp(*service, L"t|u|g|s|");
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
  Deliver();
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
  Deliver();
  EXPECT_FALSE(service->RequestingLink());
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));
  EXPECT_FALSE(service->LinkObtained());
  EXPECT_TRUE(service->Link().empty());

  // Stopping never waits for a call in flight, and its outcome is dropped.
  hold(1);
  service->OnIncomingMessage();
  ASSERT_TRUE(WaitUntil([&] { return linkCalls() == callsBefore + 3; }));
  const ULONGLONG stopping = GetTickCount64();
  service->Stop();
  EXPECT_LT(GetTickCount64() - stopping, 250u);
  hold(0);
  const size_t updates = m_updates.size();
  Deliver();
  EXPECT_EQ(m_updates.size(), updates) << "an outcome after the stop asks nothing of the window";
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));
  EXPECT_FALSE(service->LinkObtained());
  EXPECT_TRUE(service->Link().empty());
}

// A missing export is reported by the game window on its own thread, never
// by the worker (a box there would be owned by a window of another thread).
// Without "setacc" an incoming message still requests the link; a click does not.
// The plugin keeps a window and a timer on the thread that called "init":
// that thread lives on with a message loop, so the timer keeps ticking after
// "init" returned, and it is not the window's thread. Later calls come on
// the same thread.
TEST_F(CustomerService, ThePluginsTimerTicksAfterInitOnItsOwnThread) {
  const std::wstring plugin = Double(L"plain");
  auto service = MakeService(plugin);
  EXPECT_TRUE(StartAndSetUp(*service, L"t|u|g|s|").buttonAppeared);
  const auto ticks = Export<int (*)()>(plugin, "double_timer_ticks");
  const auto timerThread = Export<DWORD (*)()>(plugin, "double_timer_thread");
  const auto linkThread = Export<DWORD (*)()>(plugin, "double_link_thread");
  ASSERT_TRUE(ticks && timerThread && linkThread);
  ASSERT_NE(timerThread(), 0u) << "the double made no window";
  EXPECT_NE(timerThread(), GetCurrentThreadId());
  const int before = ticks();
  EXPECT_TRUE(WaitUntil([&] { return ticks() >= before + 5; }, 5000)) << "the timer did not fire after init";

  ASSERT_TRUE(service->OnVipButtonClick());
  Deliver();
  EXPECT_EQ(linkThread(), timerThread());
  EXPECT_TRUE(WaitUntil([&] { return ticks() >= before + 10; }, 5000)) << "the timer stopped after a call";
}

// Stop cancels what has not begun and joins; a call blocked in the plugin
// is waited for only so long, and the thread is then left behind.
TEST_F(CustomerService, StoppingThePluginThreadIsBoundedByACallThatBlocks) {
  const std::wstring plugin = Double(L"plain");
  const auto hold = Export<void (*)(int)>(plugin, "double_hold_link");
  const auto linkCalls = Export<int (*)()>(plugin, "double_link_calls");
  {
    PluginCallThread idle;
    EXPECT_TRUE(idle.Stop(1000));  // never started
    PluginCall call;
    EXPECT_FALSE(idle.Queue(std::move(call))) << "a stopped thread took a call";
  }
  PluginCallThread thread;
  auto library = std::make_shared<PluginLibrary>();
  PluginCall setUp;
  setUp.kind = PluginCall::Kind::kSetUp;
  setUp.library = library;
  setUp.pluginPath = plugin;
  ASSERT_TRUE(thread.Queue(std::move(setUp)));
  ASSERT_TRUE(WaitUntil([&] { return library->Module() != nullptr; }));
  ASSERT_TRUE(hold && linkCalls);
  const int before = linkCalls();
  hold(1);
  for (int i = 0; i < 3; ++i) {
    PluginCall click;
    click.kind = PluginCall::Kind::kMessage;
    click.library = library;
    ASSERT_TRUE(thread.Queue(std::move(click)));
  }
  ASSERT_TRUE(WaitUntil([&] { return linkCalls() == before + 1; }));
  const ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(thread.Stop(300));
  EXPECT_LT(GetTickCount64() - start, 5000u);
  hold(0);
  // The queued calls were cancelled: the one under way was the last.
  EXPECT_TRUE(thread.Stop(5000));
  EXPECT_EQ(linkCalls(), before + 1);
}

TEST_F(CustomerService, MissingFunctionsAreLeftToTheGameWindowToReport) {
  MessageBoxAnswerer answerer;
  auto service = MakeService(Double(L"nosetacc"));
  StartAndSetUp(*service, L"t|u|g|s|");
  service->OnIncomingMessage();
  EXPECT_TRUE(Deliver().reportMissing);
  EXPECT_TRUE(m_game.TakeMessage(WM_SHOWVIPMSG, nullptr, 10000));
  service->OnVipWindowClosed();
  ASSERT_TRUE(service->OnVipButtonClick());
  EXPECT_TRUE(Deliver().reportMissing);
  EXPECT_FALSE(m_game.TakeMessage(WM_SHOWVIPMSG));
  EXPECT_TRUE(answerer.Seen().empty());

  auto noCallback = MakeService(Double(L"noongetlok"));
  const CCustomerService::Update update = StartAndSetUp(*noCallback, L"t|u|g|s|");
  EXPECT_TRUE(update.buttonAppeared);  // the plugin is set up all the same
  EXPECT_TRUE(update.reportMissing);

  noCallback->ReportMissingFunction();
  ASSERT_TRUE(answerer.WaitForCount(1));
  EXPECT_EQ(answerer.Seen()[0].text, kMissingFunction);
  EXPECT_EQ(answerer.Seen()[0].caption, L"ZanduSablor");
}

TEST_F(CustomerService, MissingPluginGivesNoButtonButTheHeartbeat) {
  MessageBoxAnswerer answerer;
  TempFolder empty;
  auto service = MakeService(empty / L"KFCser_vg.dll");
  EXPECT_FALSE(StartAndSetUp(*service, L"t|u5|g|s|").buttonAppeared);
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
  CCustomerService::Options options = OptionsFor(plugin);
  options.heartbeatIntervalMs = 1;
  auto service = std::make_unique<CCustomerService>(m_game.GetSafeHwnd(), options);
  StartAndSetUp(*service, L"t|u|g|s|");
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
  ASSERT_TRUE(TakeVipMessage(10000));
  EXPECT_EQ(service->Link(), L"http://127.0.0.1:1/\u4F60");

  service.reset();  // stops and joins the heartbeat while the plugin goes on calling back
  Sleep(50);
  m_game.Drain();
  const size_t sent = HeartbeatPaths().size();
  // Callbacks after the stop reach nobody.
  fire("http://late");
  EXPECT_FALSE(TakeVipMessage(100));
  stop = true;
  for (std::thread& t : plugin_threads) t.join();
  EXPECT_EQ(HeartbeatPaths().size(), sent);
}

// The plugin is handed nothing but the contract's calls: stopping asks
// another vendor's library for nothing (it might keep a null callback and
// call it), and the callback it keeps reaches nobody.
TEST_F(CustomerService, StoppingCallsNothingOutsideThePluginContract) {
  const std::wstring plugin = Double(L"accfails");
  auto service = MakeService(plugin);
  StartAndSetUp(*service, L"t|u|g|s|");
  const size_t before = Journal(plugin).size();
  service->Stop();
  service.reset();
  // The worker runs its calls in order: once the next set-up has reported,
  // whatever the stop queued has run.
  auto next = MakeService(plugin);
  StartAndSetUp(*next, L"t|u|g|s|");
  EXPECT_EQ(Journal(plugin).substr(before), "init;ongetlok;");
  // Nor did any service before in this process.
  EXPECT_EQ(Journal(plugin).find("(null)"), std::string::npos) << Journal(plugin);
}

// The plugin may report a message before the game window has taken its
// set-up's outcome: the link is asked for once that outcome arrives, once.
TEST_F(CustomerService, MessageBeforeTheSetUpsOutcomeBringsTheLinkOnceItArrives) {
  const std::wstring plugin = Double(L"accfails");
  const auto fire = Export<void (*)(const char*)>(plugin, "double_fire");
  const auto linkCalls = Export<int (*)()>(plugin, "double_link_calls");
  auto service = MakeService(plugin);
  ASSERT_TRUE(service->Start(L"t|u|g|s|"));
  MSG setUp{};
  ASSERT_TRUE(TakeOutcome(&setUp, 10000));  // set up, not yet run
  ASSERT_TRUE(fire && linkCalls);
  const int callsBefore = linkCalls();
  fire("");
  ASSERT_TRUE(TakeVipMessage(5000));
  service->OnIncomingMessage();  // as the game window does on each message
  service->OnIncomingMessage();
  EXPECT_FALSE(service->RequestingLink());
  EXPECT_TRUE(NoOutcome(300));
  EXPECT_EQ(linkCalls(), callsBefore);

  EXPECT_TRUE(Run(setUp).buttonAppeared);
  EXPECT_TRUE(service->RequestingLink());
  Deliver();
  MSG shown{};
  ASSERT_TRUE(m_game.TakeMessage(WM_SHOWVIPMSG, &shown, 10000));
  EXPECT_EQ(shown.wParam, 0u);
  EXPECT_EQ(service->Link(), L"http://127.0.0.1:1/double-chat");
  EXPECT_EQ(linkCalls(), callsBefore + 1);
  EXPECT_TRUE(NoOutcome(300));
  EXPECT_EQ(linkCalls(), callsBefore + 1);
}

// A message while a set-up that then fails was under way asks for nothing.
TEST_F(CustomerService, MessageBeforeAFailedSetUpAsksForNothing) {
  TempFolder empty;
  auto service = MakeService(empty / L"KFCser_vg.dll");
  ASSERT_TRUE(service->Start(L"t|u|g|s|"));
  service->OnIncomingMessage();
  EXPECT_FALSE(Deliver().buttonAppeared);
  EXPECT_FALSE(service->RequestingLink());
  EXPECT_TRUE(NoOutcome(300));
}

// An outcome still on its way when its service goes (the game window lets
// go of it, or starts a new one) is dropped: never run on the freed object,
// nor taken by a new service that happens to live at the same address.
TEST_F(CustomerService, OutcomeForAServiceThatIsGoneIsDropped) {
  const std::wstring plugin = Double(L"accfails");
  std::optional<CCustomerService> service;
  service.emplace(m_game.GetSafeHwnd(), OptionsFor(plugin));
  const CCustomerService* const first = &*service;
  ASSERT_TRUE(service->Start(L"t|u|g|s|"));
  MSG outcome{};
  ASSERT_TRUE(TakeOutcome(&outcome, 10000));
  service.reset();
  service.emplace(m_game.GetSafeHwnd(), OptionsFor(plugin));
  ASSERT_EQ(&*service, first);
  DispatchMessageW(&outcome);  // the gone service's set-up
  EXPECT_TRUE(m_updates.empty());
  EXPECT_FALSE(service->VipButtonShown());
  // The new service still takes its own.
  EXPECT_TRUE(StartAndSetUp(*service, L"t|u|g|s|").buttonAppeared);
}
