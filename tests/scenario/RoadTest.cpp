// The road of a typical run, walked by the built client in its own process:
// a downloaded copy installs and starts the installed copy; its portal page
// opens the game; customer service, activation and pay come and go; server
// selection returns to the main window; the tray's Exit ends the run.
//
// The system browser control renders nothing under Wine, so the test browser
// control stands in for it while these tests run. Everything is checked from
// outside: the portal's request record, the pages the views loaded, windows,
// pixels on the screen, files.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "LogEvents.h"
#include "Deployment.h"
#include "MessageBoxAnswerer.h"
#include "Portal.h"
#include "RecordingBrowser.h"
#include "RunningClient.h"
#include "ScreenCapture.h"
#include "TempFolder.h"
#include "TestBrowser.h"
#include "Text.h"

namespace {
constexpr wchar_t kTitle[] = L"ZanduSablor";
constexpr UINT kTrayExit = 40007;
constexpr wchar_t kAccessPage[] = L"/game/s/wdAccess/?name=qe&uid=12345&suid=678";

// Where the game window's title-bar items are, from its width (client
// coordinates; the standard skin).
struct TitleBar {
  int w;
  RECT Pay() const { return {w - 391, 9, w - 316, 31}; }
  RECT Server() const { return {w - 311, 9, w - 246, 31}; }
  RECT Trial() const { return {w - 532, 9, w - 396, 31}; }
  RECT Vip(bool trialShown) const {
    const int left = trialShown ? w - 612 : w - 471;
    return {left, 9, left + 75, 31};
  }
  static RECT TitleText() { return {100, 10, 420, 30}; }
};

bool IsTitleYellow(int r, int g, int b) { return r > 0xA0 && g > 0x90 && b < 0x60; }  // E4 D1 0D and near it
bool IsDark(int r, int g, int b) { return r + g + b < 3 * 0x50; }

// True once the area shows at least two different pictures within the time.
bool KeepsChanging(const RECT& area, DWORD limitMs = 5000) {
  const ScreenPixels first = CaptureScreen(area);
  return WaitUntil([&] { return !(CaptureScreen(area) == first); }, limitMs);
}

// True once the area has kept one picture for `stillMs`.
bool ComesToRest(const RECT& area, DWORD stillMs = 1500, DWORD limitMs = 15000) {
  ScreenPixels last = CaptureScreen(area);
  ULONGLONG since = GetTickCount64();
  return WaitUntil(
      [&] {
        ScreenPixels now = CaptureScreen(area);
        if (!(now == last)) {
          last = std::move(now);
          since = GetTickCount64();
        }
        return GetTickCount64() - since >= stillMs;
      },
      limitMs);
}

// True once the area shows something else than `before` and has come to rest:
// a window opened or closed there and has been drawn.
bool ChangesAndSettles(const RECT& area, const ScreenPixels& before, DWORD limitMs = 15000) {
  return WaitUntil([&] { return !(CaptureScreen(area) == before); }, limitMs) && ComesToRest(area, 500, limitMs);
}

// True when the area holds a drawn page (text, frames) rather than one flat
// colour, as an undrawn window shows.
bool ShowsDrawnPage(const RECT& area) {
  const ScreenPixels shot = CaptureScreen(area);
  std::set<std::uint32_t> colours(shot.pixels.begin(), shot.pixels.end());
  return colours.size() >= 3;
}

// The window a view is the browser of: the first window above it that is not
// a child (a page window, the page area or the game window).
HWND PageWindowOf(HWND view) {
  HWND window = GetParent(view);
  while (window && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) window = GetParent(window);
  return window;
}

class Road : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    ASSERT_TRUE(m_browser.Registered());
    RemoveInstall();
    RemovePath(DataFolder());
    PortalReset();
    const std::wstring downloaded = m_downloads / L"12345_678.exe";
    ASSERT_TRUE(CopyFileW((ProgramFolder() + L"qe.exe").c_str(), downloaded.c_str(), FALSE));

    // The downloaded copy installs, starts the installed copy and ends.
    const ProgramRun run = RunProgram(downloaded, L"");
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(WaitUntil([&] {
      m_main = FindWindowW(nullptr, kTitle);
      return m_main && IsWindowVisible(m_main);
    }, 30000)) << "the installed copy shows no main window";
    GetWindowThreadProcessId(m_main, &m_pid);
    m_process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, m_pid);
    ASSERT_NE(m_process, nullptr);
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    ASSERT_TRUE(QueryFullProcessImageNameW(m_process, 0, image, &size));
    ASSERT_EQ(_wcsicmp(image, (InstallFolder() + L"qe.exe").c_str()), 0) << "not the installed copy: " << WideToUtf8(image);

    m_access = WaitForLoadedPage(m_pid, L"/game/s/wdAccess/");
    ASSERT_NE(m_access, nullptr) << "the main window's page area loaded no access page";
  }

  void TearDown() override {
    if (m_process) CloseHandle(m_process);
    RemoveInstall();
    RemovePath(DataFolder());
  }

  // The game window the page asked for; null when none came.
  HWND WaitForGameWindow() { return WaitForVisibleTopLevel(m_pid, kTitle, m_main); }

  int TitleTextPixels(HWND game) {
    return CountPixels(CaptureScreen(ClientToScreenRect(game, TitleBar::TitleText())), &IsTitleYellow);
  }

  RECT OnScreen(HWND window, const RECT& clientRect) { return ClientToScreenRect(window, clientRect); }

  std::wstring Ini() const { return InstallFolder() + L"static.ini"; }
  // The player's data folder, where the client records a registration.
  static std::wstring DataFolder() { return RoamingAppData() + L"\\Zanduwd"; }

  // Opens the game and checks what every way of opening it shares: one game
  // window, maximised over the work area, showing the game page for
  // `server`; the main window hidden.
  HWND ExpectGameOpened(const std::wstring& server) {
    HWND game = WaitForGameWindow();
    EXPECT_NE(game, nullptr) << "no game window";
    if (!game) return nullptr;
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(m_main); })) << "the main window stays";
    EXPECT_TRUE(IsZoomed(game));
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT at = ScreenRect(game);
    EXPECT_TRUE(EqualRect(&at, &work)) << at.left << "," << at.top << " " << at.right << "," << at.bottom;
    const std::wstring gameUrl = PortalAddress(L"/game/play/?server=" + server + L"&client=1");
    // The page area may show the same page; the game window's own view counts.
    EXPECT_TRUE(WaitUntil([&] {
      for (HWND view : FindTestBrowserViews(m_pid)) {
        if (GetAncestor(view, GA_ROOT) == game && LoadedUrl(view) == gameUrl) return true;
      }
      return false;
    })) << "the game window did not load " << WideToUtf8(gameUrl);
    EXPECT_FALSE(PortalRequestsStartingWith(L"/game/play/?server=" + server).empty());
    return game;
  }

  TestBrowserRegistration m_browser;
  TempFolder m_downloads;
  HWND m_main = nullptr;
  DWORD m_pid = 0;
  HANDLE m_process = nullptr;
  HWND m_access = nullptr;  // the view of the main window's page area
};
}  // namespace

TEST_F(Road, FromDownloadToGameAndServicesAndBackToExit) {
  // 1. The installed copy's page area shows the access page for the uid and
  // suid of the downloaded name, over the main window's content rectangle.
  EXPECT_EQ(PortalRequestsStartingWith(L"/game/s/wdAccess/"), std::vector<std::wstring>{kAccessPage});
  EXPECT_EQ(LoadedUrl(m_access), PortalAddress(kAccessPage));
  HWND pageArea = GetAncestor(m_access, GA_ROOT);
  ASSERT_NE(pageArea, m_main);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(pageArea) != 0; })) << "the page area never showed itself";
  const RECT main = ScreenRect(m_main);
  const RECT area = ScreenRect(pageArea);
  EXPECT_EQ(area.left - main.left, 274);
  EXPECT_EQ(area.top - main.top, 205);
  EXPECT_EQ(area.right - area.left, 654);
  EXPECT_EQ(area.bottom - area.top, 414);
  EXPECT_EQ(IniValue(Ini(), L"qe", L"uid"), L"12345");
  EXPECT_TRUE(ComesToRest(area, 500));
  const ScreenPixels accessPageShown = CaptureScreen(area);
  EXPECT_TRUE(ShowsDrawnPage(area)) << "the page area shows no page";
  SaveScreenshot(L"01-main-window-access-page");

  // 2. The page reports a finished registration: the client records it in
  // the data file of the player's profile.
  const std::wstring dataFile = DataFolder() + L"\\data.dat";
  EXPECT_NE(IniValue(dataFile, L"account", L"reg"), L"1");
  ASSERT_TRUE(ClickInPage(m_access, L"register"));
  EXPECT_EQ(IniValue(dataFile, L"account", L"reg"), L"1");

  // 3. The page says the account is not bound yet, then opens the game
  // through "OpenGameWindowNew".
  ASSERT_TRUE(ClickInPage(m_access, L"unbound"));
  ASSERT_TRUE(ClickInPage(m_access, L"enter-1"));  // odd servers: "OpenGameWindowNew"
  HWND game = ExpectGameOpened(L"1");
  ASSERT_NE(game, nullptr);
  RECT client{};
  GetClientRect(game, &client);
  const TitleBar bar{client.right};
  EXPECT_GT(TitleTextPixels(game), 20) << "no server name in the title bar";
  // Not bound: the trial-account button is shown and animates.
  EXPECT_TRUE(KeepsChanging(OnScreen(game, bar.Trial()))) << "no trial-account animation";
  SaveScreenshot(L"02-game-window");

  // 4. Activation: the trial-account button opens the activation page over
  // the game; binding there is recorded (the trial button goes away) and the
  // page closes its window.
  const RECT gameAt = ScreenRect(game);
  const RECT activationArea{gameAt.left + (client.right - 479) / 2, gameAt.top + (client.bottom - 287) / 2,
                            gameAt.left + (client.right - 479) / 2 + 479, gameAt.top + (client.bottom - 287) / 2 + 287};
  const ScreenPixels beforeActivation = CaptureScreen(activationArea);
  ReleaseAt(game, Centre(bar.Trial()));
  HWND activation = WaitForLoadedPage(m_pid, L"/game/s/jihuo/?game=tmvr");
  ASSERT_NE(activation, nullptr) << "no activation page";
  HWND activationWnd = PageWindowOf(activation);
  EXPECT_EQ(GetAncestor(activation, GA_ROOT), game);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(activationWnd) != 0; }));
  const RECT activationAt = ScreenRect(activationWnd);
  EXPECT_TRUE(EqualRect(&activationAt, &activationArea)) << "not centred over the game";
  EXPECT_TRUE(ChangesAndSettles(activationArea, beforeActivation)) << "the activation window is not on the screen";
  EXPECT_TRUE(ShowsDrawnPage(activationArea)) << "the activation window shows no page";
  SaveScreenshot(L"03-activation-window");
  ASSERT_TRUE(RunScriptInPage(activation, L"document.getElementById('account').value = 'p12345'"));
  ASSERT_TRUE(ClickInPage(activation, L"bind"));
  EXPECT_TRUE(ComesToRest(OnScreen(game, bar.Trial()))) << "the trial button still animates after binding";
  const ScreenPixels activationShown = CaptureScreen(activationArea);
  ASSERT_TRUE(ClickInPage(activation, L"close"));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(activationWnd); })) << "the activation window stays";
  EXPECT_TRUE(ChangesAndSettles(activationArea, activationShown)) << "the activation page stays on the screen";
  SaveScreenshot(L"04-bound-activation-closed");

  // 5. Customer service: "ShowIM" loads our plugin, starts the heartbeat and
  // places the VIP button where it goes without a trial button.
  const RECT vip = OnScreen(game, bar.Vip(false));
  const ScreenPixels noVip = CaptureScreen(vip);
  PortalGet(L"/cs/__agent?name=%E5%AE%A2%E6%9C%8D%E4%B8%93%E5%91%98%E7%8E%8B%E5%B0%8F%E7%BE%8E");  // 客服专员王小美
  ASSERT_TRUE(ClickInPage(m_access, L"vip"));
  EXPECT_TRUE(WaitUntil([] { return !PortalRequestsStartingWith(L"/?m=game&c=heartbeat").empty(); }))
      << "no heartbeat";
  const auto heartbeats = PortalRequestsStartingWith(L"/?m=game&c=heartbeat");
  ASSERT_FALSE(heartbeats.empty());
  EXPECT_EQ(heartbeats[0], L"/?m=game&c=heartbeat&userid=12345&g_id=1001&f_id=678&type=cs");
  // The plugin is ours, unpacked beside the installed copy from its resources,
  // and it has reached the service.
  EXPECT_TRUE(ReadFileBytes(InstallFolder() + L"KFCser_vg.dll") == ReadFileBytes(ProgramFolder() + L"KFCser_vg.dll"))
      << "not our plugin beside the installed copy";
  EXPECT_FALSE(PortalRequestsStartingWith(L"/cs/ping?").empty()) << "the plugin was not initialised";
  EXPECT_TRUE(WaitUntil([&] { return !(CaptureScreen(vip) == noVip); })) << "no VIP button";
  SaveScreenshot(L"05-vip-button");

  // An agent's message makes the VIP button blink; the chat window is made
  // (hidden) for the link that came with it.
  PortalGet(L"/cs/__send?site=86553620&group=VIPkefu&visitor=12345&text=%E6%82%A8%E5%A5%BD");
  EXPECT_TRUE(KeepsChanging(vip, 10000)) << "the VIP button does not blink";
  SaveScreenshot(L"06-vip-button-blinking");
  HWND chat = WaitForLoadedPage(m_pid, L"/cs/chat?site=86553620&group=VIPkefu&visitor=12345");
  ASSERT_NE(chat, nullptr) << "no chat page";
  EXPECT_FALSE(PortalRequestsStartingWith(L"/cs/visitor?site=86553620&group=VIPkefu&visitor=12345").empty())
      << "the account was not set before the link was asked for";
  HWND vipWnd = PageWindowOf(chat);
  EXPECT_EQ(GetAncestor(chat, GA_ROOT), game);
  EXPECT_FALSE(IsWindowVisible(vipWnd)) << "shown before the player asked";

  // A click on the VIP button shows it; its page has set its title.
  const RECT vipAt = ScreenRect(vipWnd);
  EXPECT_EQ(vipAt.right - vipAt.left, 831);
  EXPECT_EQ(vipAt.bottom - vipAt.top, 673);
  const RECT caption{vipAt.left + 35, vipAt.top + 6, vipAt.left + 500, vipAt.top + 28};
  const ScreenPixels beforeVipWindow = CaptureScreen(caption);
  ClickAt(game, Centre(bar.Vip(false)));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(vipWnd) != 0; })) << "the VIP window does not show";
  EXPECT_TRUE(ChangesAndSettles(caption, beforeVipWindow)) << "the VIP window is not on the screen";
  EXPECT_TRUE(ShowsDrawnPage(RECT{vipAt.left, vipAt.top + 30, vipAt.right, vipAt.bottom}))
      << "the VIP window shows no page";
  const int longTitle = CountPixels(CaptureScreen(caption), &IsDark);  // 我正在和[客服专员王小美]聊天
  SaveScreenshot(L"07-vip-window");
  ASSERT_TRUE(RunScriptInPage(chat, L"window.external.WD_JAPI('DialogBoxTopInfo', '甲|在线|x')"));
  ASSERT_TRUE(ComesToRest(caption, 500));
  const int shortTitle = CountPixels(CaptureScreen(caption), &IsDark);  // 我正在和[甲]聊天
  EXPECT_GT(shortTitle, 100) << "no title";
  EXPECT_GT(longTitle, shortTitle * 13 / 10) << "the page's report did not reach the title";

  // The page ends the chat: the window goes and the button stops blinking.
  const ScreenPixels vipWindowShown = CaptureScreen(caption);
  ASSERT_TRUE(ClickInPage(chat, L"leave"));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(vipWnd); })) << "the VIP window stays";
  EXPECT_TRUE(ChangesAndSettles(caption, vipWindowShown)) << "the VIP window stays on the screen";
  EXPECT_TRUE(ComesToRest(vip)) << "the VIP button still blinks";
  SaveScreenshot(L"08-vip-window-closed");

  // 6. Pay: the pay button opens the pay page the access page handed over,
  // in the upper right of the game; the page closes it.
  const RECT payArea{gameAt.left + client.right - 400, gameAt.top + 40, gameAt.left + client.right - 400 + 238,
                     gameAt.top + 40 + 270};
  const ScreenPixels beforePay = CaptureScreen(payArea);
  ReleaseAt(game, Centre(bar.Pay()));
  HWND pay = WaitForLoadedPage(m_pid, L"/game/s/pay/?g=qe&uid=12345");
  ASSERT_NE(pay, nullptr) << "no pay page";
  HWND payWnd = PageWindowOf(pay);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(payWnd) != 0; }));
  const RECT payAt = ScreenRect(payWnd);
  EXPECT_TRUE(EqualRect(&payAt, &payArea)) << "not in the game's upper right";
  EXPECT_TRUE(ChangesAndSettles(payArea, beforePay)) << "the pay window is not on the screen";
  EXPECT_TRUE(ShowsDrawnPage(payArea)) << "the pay window shows no page";
  SaveScreenshot(L"09-pay-window");
  const ScreenPixels payShown = CaptureScreen(payArea);
  ASSERT_TRUE(ClickInPage(pay, L"paid"));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(payWnd); })) << "the pay window stays";
  EXPECT_TRUE(ChangesAndSettles(payArea, payShown)) << "the pay page stays on the screen";

  // 7. Server selection, confirmed: back to the main window, whose page is
  // requested again.
  {
    MessageBoxAnswerer answerer(IDOK, m_pid);
    ReleaseAt(game, Centre(bar.Server()));
    ASSERT_TRUE(answerer.WaitForCount(1));
    EXPECT_EQ(answerer.Seen()[0].caption, L"退出提示");
    EXPECT_EQ(answerer.Seen()[0].text, L"确定要退出当前正在玩的游戏吗？");
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(game); })) << "the game window stays";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(m_main) != 0; })) << "the main window does not come back";
    EXPECT_TRUE(WaitUntil([] { return PortalRequestsStartingWith(L"/game/s/wdAccess/").size() == 2; }))
        << "the page was not refreshed";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(pageArea) != 0; }));
    EXPECT_TRUE(WaitUntil([&] { return CaptureScreen(area) == accessPageShown; }))
        << "the access page is not on the screen again";
  }
  SaveScreenshot(L"10-back-to-main-window");

  // 8. The tray's Exit saves the settings and ends the process with 0.
  EXPECT_EQ(IniValue(Ini(), L"qe", L"CloseType"), L"<absent>");
  PostMessageW(m_main, WM_COMMAND, kTrayExit, 0);
  ASSERT_EQ(WaitForSingleObject(m_process, 30000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(m_process, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(IniValue(Ini(), L"qe", L"CloseType"), L"0");
  EXPECT_EQ(IniValue(Ini(), L"qe", L"AutoStart"), L"0");
  EXPECT_EQ(IniValue(Ini(), L"qe", L"hotkey"), L"121");
  EXPECT_EQ(IniValue(Ini(), L"qe", L"hotName"), L"F10");
  SaveScreenshot(L"11-exited");
}

TEST_F(Road, OpenGameCommandOpensTheGameWithItsServerName) {
  // Even servers go through "WD_JAPI" with "OpenGame" and url|n|name.
  ASSERT_TRUE(ClickInPage(m_access, L"enter-2"));
  HWND game = ExpectGameOpened(L"2");
  ASSERT_NE(game, nullptr);
  EXPECT_GT(TitleTextPixels(game), 20) << "no server name in the title bar";
  SaveScreenshot(L"20-game-window-open-game-command");
}

TEST_F(Road, GameLinkOpensTheGameAndThePageFollowsIt) {
  // A plain link to a URL with "client=1": no server name is known, so the
  // title bar shows no title.
  ASSERT_TRUE(ClickInPage(m_access, L"server-3"));
  HWND game = ExpectGameOpened(L"3");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(TitleTextPixels(game), 0);
  // The page area followed the link as well.
  EXPECT_TRUE(WaitUntil([&] { return LoadedUrl(m_access) == PortalAddress(L"/game/play/?server=3&client=1"); }));
  SaveScreenshot(L"21-game-window-client-link");
}

TEST_F(Road, NewWindowLinksOpenNoClientWindow) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  // A game link for a new window only hands the game address over: no game
  // window, no browser.
  ASSERT_TRUE(ClickInPage(m_access, L"server-new-3"));
  // Any other link for a new window goes to the system's default browser.
  ASSERT_TRUE(ClickInPage(m_access, L"home"));
  EXPECT_EQ(browser.OpenedUrls(), std::vector<std::wstring>{PortalAddress(L"/")});
  EXPECT_EQ(FindVisibleTopLevel(m_pid, kTitle, m_main), nullptr) << "a game window opened";
  EXPECT_TRUE(IsWindowVisible(m_main));
  EXPECT_TRUE(PortalRequestsStartingWith(L"/game/play/").empty());
  EXPECT_EQ(LoadedUrl(m_access), PortalAddress(kAccessPage));
}

namespace {
// The same machine under another name: another origin, a stranger's.
std::wstring StrangerAddress(const std::wstring& path) {
  std::wstring host = deploy::kPortalHost;
  const size_t colon = host.find(L':');
  return L"http://localhost" + (colon == std::wstring::npos ? std::wstring() : host.substr(colon)) + path;
}

// A file: address of a program that notes being started (launch.txt beside it).
std::wstring FileAddressOfRecorder(const TempFolder& folder) {
  const std::wstring recorder = folder / L"launch_recorder.exe";
  CopyFileW((ProgramFolder() + L"launch_recorder.exe").c_str(), recorder.c_str(), FALSE);
  std::wstring address = L"file:///" + recorder;
  for (wchar_t& c : address) {
    if (c == L'\\') c = L'/';
  }
  return address;
}

// The view of the game window.
HWND GameView(DWORD pid, HWND game) {
  for (HWND view : FindTestBrowserViews(pid)) {
    if (GetAncestor(view, GA_ROOT) == game) return view;
  }
  return nullptr;
}

// Still there and answering messages.
bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return IsWindow(window) && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) != 0;
}
}  // namespace

TEST_F(Road, AStrangersPageReachesNothingThePortalsPageStillDoes) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  TempFolder programs;
  const std::wstring program = FileAddressOfRecorder(programs);

  // The portal's own page opens the game.
  ASSERT_TRUE(ClickInPage(m_access, L"enter-1"));
  HWND game = ExpectGameOpened(L"1");
  ASSERT_NE(game, nullptr);
  const std::wstring gamePage = PortalAddress(L"/game/play/?server=1&client=1");

  // The page area goes to a copy of the access page on another origin, which
  // calls every name and command of window.external, reads two as
  // properties and opens a program by its file: address.
  ASSERT_TRUE(RunScriptInPage(m_access, L"location.href = '" + StrangerAddress(kAccessPage) + L"';"));
  HWND stranger = WaitForLoadedPage(m_pid, StrangerAddress(L"/game/s/wdAccess/"));
  ASSERT_NE(stranger, nullptr) << "the stranger's page did not load";
  const std::wstring attack = LR"(
    var x = window.external, base = location.protocol + '//' + location.host, refused = 0;
    var calls = [
      function () { x.API_jihuo(); }, function () { x.API_success(); }, function () { x.API_close(); },
      function () { x.OpenGameWindowNew(base + '/game/play/?server=77&client=1', '', 'S77', ''); },
      function () { x.WD_JAPI('getApiVersion'); }, function () { x.WD_JAPI('getClientVersion'); },
      function () { x.WD_JAPI('OpenGame', base + '/game/play/?server=78&client=1|78|S78'); },
      function () { x.WD_JAPI('ShowBindBtn'); }, function () { x.WD_JAPI('OpenBindPage', 'p'); },
      function () { x.WD_JAPI('CloseBindPage', 'p'); }, function () { x.WD_JAPI('AccountBindSuccess', 'p'); },
      function () { x.WD_JAPI('AccountRegisterSuccess', '1'); },
      function () { x.WD_JAPI('ShowIM', 'kf01|12345|1001|678|qe|vip|1|'); },
      function () { x.WD_JAPI('DialogBoxTopInfo', 'a|b|c'); },
      function () { x.WD_JAPI('openPay', base + '/game/s/pay/?g=stranger'); },
      function () { x.WD_JAPI('closedBox'); }
    ];
    for (var i = 0; i < calls.length; ++i) { try { calls[i](); } catch (e) { ++refused; } }
    var reads = typeof x.API_success + '-' + typeof x.WD_JAPI;
    window.open(')" + program + LR"(');
    location.href = '/stranger-done?refused=' + refused + '&of=' + calls.length + '&reads=' + reads;
  )";
  ASSERT_TRUE(RunScriptInPage(stranger, attack));
  EXPECT_TRUE(WaitUntil([] { return !PortalRequestsStartingWith(L"/stranger-done").empty(); }));
  EXPECT_EQ(PortalRequestsStartingWith(L"/stranger-done"),
            std::vector<std::wstring>{L"/stranger-done?refused=16&of=16&reads=object-object"});

  // Nothing changed: no registration, no second game and no other game page,
  // no customer service, nothing started, the game window still answers.
  EXPECT_NE(IniValue(DataFolder() + L"\\data.dat", L"account", L"reg"), L"1");
  EXPECT_TRUE(PortalRequestsStartingWith(L"/game/play/?server=77").empty());
  EXPECT_TRUE(PortalRequestsStartingWith(L"/game/play/?server=78").empty());
  EXPECT_TRUE(PortalRequestsStartingWith(L"/?m=game&c=heartbeat").empty());
  EXPECT_EQ(FindVisibleTopLevel(m_pid, kTitle, game), nullptr) << "another window with the client's title";
  EXPECT_FALSE(IsWindowVisible(m_main));
  EXPECT_TRUE(Answers(game));
  EXPECT_EQ(LoadedUrl(GameView(m_pid, game)), gamePage);
  EXPECT_TRUE(browser.OpenedUrls().empty());
  EXPECT_FALSE(FileExists(programs / L"launch.txt")) << "the page started a program";

  // The log says what was refused and whose page asked, without the page's query.
  const std::string log = ReadFileBytes(InstallFolder() + L"logs\\qe.log");
  EXPECT_NE(log.find("bridge call refused: the calling page is " + WideToUtf8(StrangerAddress(L"/game/s/wdAccess/")) +
                     ", not a trusted origin"),
            std::string::npos)
      << log;
  // Its script's window (no click) goes nowhere, whatever the address.
  EXPECT_NE(log.find("new window refused in the page area: opened without a click by " +
                     WideToUtf8(StrangerAddress(L"/game/s/wdAccess/"))),
            std::string::npos)
      << log;

  // The pay address is still the one the portal's page handed over.
  RECT client{};
  GetClientRect(game, &client);
  ReleaseAt(game, Centre(TitleBar{client.right}.Pay()));
  HWND pay = WaitForLoadedPage(m_pid, L"/game/s/pay/");
  ASSERT_NE(pay, nullptr) << "no pay page";
  EXPECT_EQ(LoadedUrl(pay), PortalAddress(L"/game/s/pay/?g=qe&uid=12345"));

  // Back on the portal's own page, the same call is answered.
  ASSERT_TRUE(RunScriptInPage(stranger, L"location.href = '" + PortalAddress(kAccessPage) + L"';"));
  HWND portal = WaitForLoadedPage(m_pid, PortalAddress(kAccessPage));
  ASSERT_NE(portal, nullptr);
  ASSERT_TRUE(ClickInPage(portal, L"register"));
  EXPECT_EQ(IniValue(DataFolder() + L"\\data.dat", L"account", L"reg"), L"1");
}

TEST_F(Road, AStrangersGameLinkAndAnAdvertisementFrameOpenNoGame) {
  // A game link followed on a stranger's page: the page area follows it,
  // no game window opens.
  ASSERT_TRUE(RunScriptInPage(m_access, L"location.href = '" + StrangerAddress(kAccessPage) + L"';"));
  HWND stranger = WaitForLoadedPage(m_pid, StrangerAddress(L"/game/s/wdAccess/"));
  ASSERT_NE(stranger, nullptr) << "the stranger's page did not load";
  ASSERT_TRUE(ClickInPage(stranger, L"server-3"));
  EXPECT_NE(WaitForLoadedPage(m_pid, StrangerAddress(L"/game/play/?server=3&client=1")), nullptr);
  EXPECT_FALSE(WaitUntil([&] { return FindVisibleTopLevel(m_pid, kTitle, m_main) != nullptr; }, 1500))
      << "a stranger's game link opened the game";

  // The portal's page with an advertisement whose frame goes to a stranger's game link.
  const std::wstring ad =
      PortalAddress(L"/game/s/ad/?server=9&frame=" + QueryValue(StrangerAddress(L"/game/play/?server=9&client=1")));
  ASSERT_TRUE(RunScriptInPage(stranger, L"location.href = '" + ad + L"';"));
  EXPECT_NE(WaitForLoadedPage(m_pid, PortalAddress(L"/game/s/ad/?server=9")), nullptr);
  EXPECT_FALSE(WaitUntil([&] { return FindVisibleTopLevel(m_pid, kTitle, m_main) != nullptr; }, 1500))
      << "a sub-frame's game link on a stranger's site opened the game";
  EXPECT_TRUE(IsWindowVisible(m_main));
  EXPECT_EQ(PortalRequestsStartingWith(L"/game/play/?server=9").size(), 1u) << "only the frame loads its page";
}

namespace {
// A portal page whose advertisement frame sends the top window (`how` "top"
// by script, "link" by a target=_top link) or a new window ("open") to
// `to`, then the top window to `then` when given.
std::wstring PageWithAdvertisement(const std::wstring& how, const std::wstring& to, const std::wstring& then) {
  const std::wstring frame = L"/game/s/adframe/?how=" + how + L"&to=" + QueryValue(to) +
                             (then.empty() ? L"" : L"&then=" + QueryValue(then));
  return PortalAddress(L"/game/s/ad/?server=9&frame=" + QueryValue(frame));
}
}  // namespace

TEST_F(Road, AnAdvertisementFrameCannotOpenTheGameOnAStrangersSite) {
  // The frame sends the top window to a stranger's game address, by script
  // and by a link, then the portal's page back: no game window, and nothing
  // reaches the stranger's server.
  const struct {
    const wchar_t* how;
    const wchar_t* server;
  } cases[] = {{L"top", L"66"}, {L"link", L"68"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.how));
    const std::wstring stranger = StrangerAddress(L"/game/play/?server=" + std::wstring(c.server) + L"&client=1");
    const std::wstring back = PortalAddress(kAccessPage) + L"&after=" + c.how;
    ASSERT_TRUE(RunScriptInPage(m_access, L"location.href = '" + PageWithAdvertisement(c.how, stranger, back) + L"';"));
    ASSERT_NE(WaitForLoadedPage(m_pid, back), nullptr) << "the frame did not send the top window back";
    EXPECT_EQ(FindVisibleTopLevel(m_pid, kTitle, m_main), nullptr) << "the game opened on a stranger's site";
    EXPECT_TRUE(IsWindowVisible(m_main));
    EXPECT_TRUE(PortalRequestsStartingWith(L"/game/play/?server=" + std::wstring(c.server)).empty());
  }
  const std::string log = ReadFileBytes(InstallFolder() + L"logs\\qe.log");
  EXPECT_NE(log.find("game link refused: " + WideToUtf8(StrangerAddress(L"/game/play/")) + " is not a trusted origin"),
            std::string::npos)
      << log;

  // Sent to the portal's own game, the top window opens it.
  ASSERT_TRUE(RunScriptInPage(
      m_access, L"location.href = '" + PageWithAdvertisement(L"top", PortalAddress(L"/game/play/?server=3&client=1"), L"") +
                    L"';"));
  EXPECT_NE(ExpectGameOpened(L"3"), nullptr);
}

// The portal's own page may hold its server list in a frame: a game link
// followed there opens the game as one in the page itself does.
TEST_F(Road, AGameLinkInAFrameOfThePortalsPageOpensTheGame) {
  const std::wstring game = PortalAddress(L"/game/play/?server=2&client=1");
  ASSERT_TRUE(RunScriptInPage(m_access, L"location.href = '" + PageWithAdvertisement(L"self", game, L"") + L"';"));
  EXPECT_NE(ExpectGameOpened(L"2"), nullptr);
}

// A frame of the portal's page that is not ours (an advertisement) opens a
// window as it loads, without a click: nothing opens, and the log says so.
// The portal's own page may still open one by script.
TEST_F(Road, AStrangersFrameCannotOpenAWindowWithoutAClick) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  const std::wstring frame =
      StrangerAddress(L"/game/s/adframe/?how=open&to=" + QueryValue(StrangerAddress(L"/popup?from=frame")));
  const std::wstring ad = PortalAddress(L"/game/s/ad/?server=9&frame=" + QueryValue(frame));
  ASSERT_TRUE(RunScriptInPage(m_access, L"location.href = '" + ad + L"';"));
  HWND page = WaitForLoadedPage(m_pid, PortalAddress(L"/game/s/ad/"));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(WaitUntil([] {
    return ReadFileBytes(InstallFolder() + L"logs\\qe.log").find("new window refused in the page area") !=
           std::string::npos;
  })) << "the popup was not refused";
  ASSERT_TRUE(RunScriptInPage(page, L"window.open('/popup?from=portal');"));
  EXPECT_EQ(browser.OpenedUrls(), std::vector<std::wstring>{PortalAddress(L"/popup?from=portal")});
  EXPECT_TRUE(PortalRequestsStartingWith(L"/popup?from=frame").empty());
}

// A link for a new window whose address carries '|' and a space (a signed
// link) reaches the default browser percent-encoded, as one address.
TEST_F(Road, ANewWindowLinkWithABarAndASpaceReachesTheBrowserEncoded) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  ASSERT_TRUE(ClickInPage(m_access, L"signed-news"));
  EXPECT_EQ(browser.OpenedUrls(), std::vector<std::wstring>{PortalAddress(L"/news?sig=a%7Cb%20c")});
}

// The portal hands over a pay address on the payment provider's host: the
// pay window shows it and its page closes the window when the payment is
// done. An empty address clears it: the pay button then opens the pay site
// in the default browser.
TEST_F(Road, APayPageOnTheProvidersHostOpensAndClosesItsWindow) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  ASSERT_TRUE(ClickInPage(m_access, L"enter-1"));
  HWND game = ExpectGameOpened(L"1");
  ASSERT_NE(game, nullptr);
  const std::wstring provider = StrangerAddress(L"/game/s/pay/?g=provider");
  ASSERT_TRUE(RunScriptInPage(m_access, L"window.external.WD_JAPI('openPay', '" + provider + L"');"));
  RECT client{};
  GetClientRect(game, &client);
  ReleaseAt(game, Centre(TitleBar{client.right}.Pay()));
  HWND pay = WaitForLoadedPage(m_pid, provider);
  ASSERT_NE(pay, nullptr) << "the provider's pay page did not open";
  const HWND payWindow = PageWindowOf(pay);
  ASSERT_TRUE(IsWindow(payWindow));
  ASSERT_TRUE(ClickInPage(pay, L"paid"));  // "closedBox"
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(payWindow); })) << "the provider's page could not close its window";

  ASSERT_TRUE(RunScriptInPage(m_access, L"window.external.WD_JAPI('openPay', '');"));
  ReleaseAt(game, Centre(TitleBar{client.right}.Pay()));
  EXPECT_EQ(browser.FirstAddress(), L"http://" + std::wstring(deploy::kPayHost) + L"/?g=qe");
  EXPECT_EQ(PortalRequestsStartingWith(L"/game/s/pay/?g=provider").size(), 1u) << "a pay window opened again";
}

TEST_F(Road, AnAdvertisementsNewWindowCannotAimF9AtAStrangersSite) {
  ASSERT_TRUE(ClickInPage(m_access, L"enter-1"));
  HWND game = ExpectGameOpened(L"1");
  ASSERT_NE(game, nullptr);
  HWND view = GameView(m_pid, game);
  ASSERT_NE(view, nullptr);
  const std::wstring gamePage = PortalAddress(L"/game/play/?server=1&client=1");

  // Behind the game, the portal's page shows an advertisement that opens a
  // new window on a stranger's game address.
  const std::wstring stranger = StrangerAddress(L"/game/play/?server=67&client=1");
  const std::wstring back = PortalAddress(kAccessPage) + L"&after=open";
  ASSERT_TRUE(RunScriptInPage(m_access, L"location.href = '" + PageWithAdvertisement(L"open", stranger, back) + L"';"));
  ASSERT_NE(WaitForLoadedPage(m_pid, back), nullptr) << "the frame did not send the top window back";

  // F9 reloads the game the portal opened, not the stranger's.
  const size_t loads = PortalRequestsStartingWith(L"/game/play/?server=1").size();
  PostMessageW(game, WM_KEYDOWN, VK_F9, 0);
  EXPECT_TRUE(WaitUntil([&] { return PortalRequestsStartingWith(L"/game/play/?server=1").size() > loads; }))
      << "F9 reloaded nothing";
  EXPECT_TRUE(WaitUntil([&] { return LoadedUrl(view) == gamePage; }));
  EXPECT_TRUE(PortalRequestsStartingWith(L"/game/play/?server=67").empty());
  EXPECT_EQ(FindVisibleTopLevel(m_pid, kTitle, game), nullptr) << "another window with the client's title";
}

TEST_F(Road, ASignedGameAddressOpensTheGameAndReachesTheShellOnlyEncoded) {
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());
  // Signed addresses carry '|' and spaces in their query.
  const std::wstring query = L"/game/play/?server=2&sig=a|b&n=a b&client=1";
  ASSERT_TRUE(RunScriptInPage(m_access, L"window.external.OpenGameWindowNew(location.protocol + '//' + location.host + '" +
                                            query + L"', '', 'S2', '');"));
  HWND game = WaitForGameWindow();
  ASSERT_NE(game, nullptr) << "no game window";
  HWND view = GameView(m_pid, game);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return LoadedUrl(view) == PortalAddress(query); }))
      << "the game window did not load the signed address";
  EXPECT_EQ(PortalRequestsStartingWith(L"/game/play/?server=2"),
            std::vector<std::wstring>{L"/game/play/?server=2&sig=a|b&n=a%20b&client=1"});

  // The same address for a new window reaches the system's default browser
  // with its '|' and space percent-encoded: one word of a command line.
  ASSERT_TRUE(RunScriptInPage(view, L"window.open('" + PortalAddress(query) + L"');"));
  EXPECT_EQ(browser.OpenedUrls(),
            std::vector<std::wstring>{PortalAddress(L"/game/play/?server=2&sig=a%7Cb&n=a%20b&client=1")});
}

TEST_F(Road, TheControlsOwnErrorPageIsShown) {
  ASSERT_TRUE(RunScriptInPage(m_access, L"location.href = '/no/such/page';"));
  HWND shown = WaitForLoadedPage(m_pid, L"res://ieframe.dll/http_404.htm#", 10000);
  EXPECT_EQ(shown, m_access) << "the page area shows no error page";
  EXPECT_TRUE(ComesToRest(ScreenRect(GetAncestor(m_access, GA_ROOT)), 500));
  EXPECT_TRUE(ShowsDrawnPage(ScreenRect(GetAncestor(m_access, GA_ROOT)))) << "the error page is not drawn";
  SaveScreenshot(L"30-error-page");
}

TEST_F(Road, TheGamePageCannotLoopTheLoaderOrStartPrograms) {
  TempFolder programs;
  const std::wstring program = FileAddressOfRecorder(programs);
  ASSERT_TRUE(ClickInPage(m_access, L"enter-1"));
  HWND game = ExpectGameOpened(L"1");
  ASSERT_NE(game, nullptr);
  HWND view = GameView(m_pid, game);
  ASSERT_NE(view, nullptr);

  // A loader address with no web address after it, or one leading back to a
  // loader: nothing happens, the client keeps running.
  for (const std::wstring& loader :
       {std::wstring(L"client://loadgame"), L"client://loadgame?to=" + PortalAddress(L"/x/client://loadgame")}) {
    SCOPED_TRACE(WideToUtf8(loader));
    ASSERT_TRUE(RunScriptInPage(view, L"location.href = '" + loader + L"';"));
    Sleep(1000);
    ASSERT_EQ(WaitForSingleObject(m_process, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the client ended";
    EXPECT_TRUE(Answers(game));
    EXPECT_EQ(LoadedUrl(view), PortalAddress(L"/game/play/?server=1&client=1"));
  }

  // The game page's own new windows: a program's file: address starts nothing.
  ASSERT_TRUE(RunScriptInPage(view, L"window.open('" + program + L"');"));
  Sleep(1000);
  EXPECT_FALSE(FileExists(programs / L"launch.txt")) << "the game page started a program";

  // A loader address with a game address after it loads that address.
  ASSERT_TRUE(RunScriptInPage(
      view, L"location.href = 'client://loadgame?to=" + PortalAddress(L"/game/play/?server=5&client=1") + L"';"));
  EXPECT_TRUE(WaitUntil([&] { return LoadedUrl(view) == PortalAddress(L"/game/play/?server=5&client=1"); }))
      << "the loader address did not load the game";
  EXPECT_TRUE(Answers(game));
}

TEST_F(Road, LogTellsTheRunInOrderWithoutThePlayersIds) {
  ASSERT_TRUE(ClickInPage(m_access, L"enter-2"));
  HWND game = ExpectGameOpened(L"2");
  ASSERT_NE(game, nullptr);
  RECT client{};
  GetClientRect(game, &client);
  {
    MessageBoxAnswerer answerer(IDOK, m_pid);
    ReleaseAt(game, Centre(TitleBar{client.right}.Server()));
    ASSERT_TRUE(answerer.WaitForCount(1));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(game); })) << "the game window stays";
  }
  PostMessageW(m_main, WM_COMMAND, kTrayExit, 0);
  ASSERT_EQ(WaitForSingleObject(m_process, 30000), WAIT_OBJECT_0);

  const std::string log = ReadFileBytes(InstallFolder() + L"logs\\qe.log");
  const std::vector<std::string> events = LogEvents(log);
  // The installing run, then the installed copy it started; each in order.
  const std::string expected[] = {
      "start: version 1.1.5.1, switches \"\"",
      "install: copy of the client done",
      "install: uninstaller done",
      "install: settings done",
      "install: installed copy started with \"ns \": done",
      "start: version 1.1.5.1, switches \"ns\"",
      "plugin unpacked: done",
      "game window opened, game address " + WideToUtf8(PortalAddress(L"/game/play/")),
      "game window closed",
      "exit: chosen in the tray menu",
      "exit: the main window closes",
      "exit code 0",
  };
  int at = 0;
  for (const std::string& event : expected) {
    const int found = FindEvent(events, event, at);
    EXPECT_GE(found, 0) << "missing or out of order: " << event << "\n" << log;
    if (found >= 0) at = found + 1;
  }
  EXPECT_GE(FindEvent(events, "exit: the installing run is done"), 0) << log;
  // The ids are in the downloaded name, the access page's address and the
  // INI; none of them reaches the log.
  for (const std::string& event : events) {
    EXPECT_EQ(event.find("12345"), std::string::npos) << event;
    EXPECT_EQ(event.find("678"), std::string::npos) << event;
  }
}
