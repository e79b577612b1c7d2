// The portal page area over a stand-in main window: a plain window that
// records the messages it gets, the session the page area reads and writes,
// and an owner that records what the page area asks for.
#include <shobjidl.h>
#include <gtest/gtest.h>

#include <shlobj.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "Deployment.h"
#include "AppMessages.h"
#include "FakeHtmlDocument.h"
#include "ClientSession.h"
#include "Dpi.h"
#include "MainLayout.h"
#include "OwnedWindow.h"
#include "PageAreaOwner.h"
#include "MessageBoxAnswerer.h"
#include "PageBridge.h"
#include "Portal.h"
#include "RecordingBrowser.h"
#include "ScriptNames.h"
#include "TempFolder.h"
#include "WebDlg.h"
#include "WebTestSupport.h"
#include "WinApp.h"
#include "WindowTask.h"

using Microsoft::WRL::ComPtr;

namespace {
// What reached the main window: a message, or a request to the session.
constexpr UINT kOpenGame = WM_APP + 1;
constexpr UINT kServiceRequest = WM_APP + 2;
constexpr UINT kGameLink = WM_APP + 3;
struct Received {
  UINT message;
  std::wstring gameUrl;  // or the customer-service parameter
  std::wstring serverName;
};
std::vector<Received> g_received;

LRESULT CALLBACK StandInProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    g_received.push_back({message, L"", L""});
    return 0;
  }
  // Posted tasks run here as the framework's window procedure runs them.
  if (message == WindowTaskMessage()) {
    RunWindowTask(lParam);
    return 0;
  }
  if (message == WM_NCDESTROY) DropWindowTasks(hwnd);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The main window as the page area asks it for the game and for customer service.
class RecordingOwner : public PageAreaOwner {
 public:
  void OpenGame(const GameOpening& opening) override {
    g_received.push_back({kOpenGame, opening.gameUrl, opening.serverName});
  }
  void StartCustomerService(std::wstring parameter) override {
    g_received.push_back({kServiceRequest, std::move(parameter), L""});
  }
  void NoteGameLink(const std::wstring& gameUrl) override { g_received.push_back({kGameLink, gameUrl, L""}); }
};

std::wstring DataFile() {
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  return std::wstring(appData) + L"\\Zanduwd\\data.dat";
}

class PageArea : public ::testing::Test {
 protected:
  PageArea() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = StandInProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QeTestMainStandIn";
    RegisterClassW(&wc);
    main.m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"main", WS_POPUP | WS_VISIBLE, 30, 20, 1000, 700, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    session.SetMainWindow(main.m_hWnd);
    session.SetAccount(L"12345", L"678");
    session.SetPageRect(MainPageRect(kBaseDpi));
    g_received.clear();
  }
  ~PageArea() override {
    page.reset();
    DestroyWindow(main.m_hWnd);
    main.m_hWnd = nullptr;
  }

  CWebDlg* Create() {
    page = CWebDlg::CreatePage(&main, session, owner);
    return page.get();
  }

  // What the page's script gets as window.external.
  ComPtr<IDispatch> External(CWebDlg* dlg) { return PageExternal(dlg->Browser().HostWindow()); }
  static HRESULT Call(IDispatch* external, const wchar_t* name, std::vector<std::wstring> args) {
    return CallExternal(external, name, args);
  }

  CWnd main;  // the stand-in main window's object: a handle, no procedure of ours
  ClientSession session;
  RecordingOwner owner;
  OwnedWindow<CWebDlg> page;  // as the main window holds it
};
}  // namespace

TEST_F(PageArea, CreatesHiddenOverTheMainWindowAndLoadsTheAccessPage) {
  session.SetAccount(L"12345", L"678&x=1");
  CWebDlg* dlg = Create();
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(IsWindowVisible(dlg->m_hWnd));
  EXPECT_EQ(GetWindow(dlg->m_hWnd, GW_OWNER), main.m_hWnd);
  EXPECT_EQ(GetDlgItem(dlg->m_hWnd, 119), dlg->Browser().HostWindow().m_hWnd);
  ASSERT_NE(dlg->Browser().WebBrowser(), nullptr);
  EXPECT_EQ(dlg->BrowserRect().right, 924);
  EXPECT_EQ(dlg->BrowserRect().bottom, 619);

  // The control navigated at once: its BeforeNavigate2 names the access page.
  ASSERT_TRUE(PumpUntil([&] { return !dlg->Url().empty(); }));
  EXPECT_EQ(dlg->Url(),
            std::wstring(L"http://") + deploy::kPortalHost + L"/game/s/wdAccess/?name=qe&uid=12345&suid=678%26x%3D1");
  VARIANT_BOOL silent = VARIANT_FALSE;
  dlg->Browser().WebBrowser()->get_Silent(&silent);
  EXPECT_EQ(silent, VARIANT_TRUE);

  // Our host site is the control's client site: no border, no scroll bars,
  // pages scaled to the display.
  ComPtr<IOleObject> object;
  ComPtr<IOleClientSite> site;
  ComPtr<IDocHostUIHandler> handler;
  ASSERT_EQ(dlg->Browser().HostWindow().GetControlUnknown().As(&object), S_OK);
  ASSERT_EQ(object->GetClientSite(&site), S_OK);
  ASSERT_EQ(site.As(&handler), S_OK);
  DOCHOSTUIINFO info{};
  handler->GetHostInfo(&info);
  EXPECT_EQ(info.dwFlags, 0x4000000Cu);

  dlg->PlaceOver(main.m_hWnd, session.PageRect());
  RECT rc{};
  GetWindowRect(dlg->m_hWnd, &rc);
  EXPECT_EQ(rc.left, 30 + 274);
  EXPECT_EQ(rc.top, 20 + 205);
  EXPECT_EQ(rc.right - rc.left, 654);
  EXPECT_EQ(rc.bottom - rc.top, 414);
  RECT browser{};
  GetWindowRect(dlg->Browser().HostWindow().m_hWnd, &browser);
  EXPECT_EQ(browser.right - browser.left, 654);  // the browser follows the dialog's size
  EXPECT_EQ(dlg->BrowserRect().bottom, 414);

  dlg->Refresh();
  // A WM_CLOSE or Cancel reaching it ends nothing: it is part of the main
  // window's face. Its owner letting go ends it.
  HWND hwnd = dlg->m_hWnd;
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  SendMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(page.get(), dlg);
  page.reset();
  EXPECT_FALSE(IsWindow(hwnd));
}

// A move to a monitor of another DPI: the main window decides where the
// page area goes, whatever the system suggests to the page area itself.
TEST_F(PageArea, StaysOverTheMainWindowsPageRectangleWhenTheDpiChanges) {
  CWebDlg* dlg = Create();
  ASSERT_NE(dlg, nullptr);
  for (const int dpi : {144, 192, 96}) {
    SCOPED_TRACE(dpi);
    session.SetPageRect(MainPageRect(dpi));
    RECT suggested{5, 5, 5 + ScaleToDpi(654, dpi), 5 + ScaleToDpi(414, dpi)};
    SendMessageW(dlg->m_hWnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT page{};
    GetWindowRect(dlg->m_hWnd, &page);
    OffsetRect(&page, -30, -20);  // the stand-in main window's corner
    EXPECT_TRUE(EqualRect(&page, &session.PageRect()))
        << page.left << "," << page.top << "," << page.right << "," << page.bottom;
    RECT browser{};
    GetWindowRect(dlg->Browser().HostWindow().m_hWnd, &browser);
    EXPECT_EQ(browser.right - browser.left, page.right - page.left);  // the browser fills it
    EXPECT_EQ(browser.bottom - browser.top, page.bottom - page.top);
  }
}

TEST_F(PageArea, LinksWithClientOneOpenTheGame) {
  CWebDlg* dlg = Create();
  ASSERT_NE(dlg, nullptr);
  PumpPending();
  g_received.clear();
  IDispatch* page = dlg->Browser().WebBrowser();  // the event's frame argument for the page itself
  const std::wstring game = PortalAddress(L"/game/play/?sid=7&client=1");

  bool cancel = false;
  dlg->OnBeforeNavigate2(119, page, game, 0, L"", nullptr, L"", cancel);
  EXPECT_FALSE(cancel);  // the page area follows the link too
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].message, kOpenGame);
  EXPECT_EQ(g_received[0].gameUrl, game);

  dlg->OnBeforeNavigate2(119, page, PortalAddress(L"/list?CLIENT=1"), 0, L"", nullptr, L"", cancel);
  EXPECT_EQ(dlg->Url(), PortalAddress(L"/list?CLIENT=1"));
  EXPECT_EQ(g_received.size(), 1u);
  EXPECT_EQ(dlg->GameUrl(), game);

  // The top window sent to a game link on an origin that is not trusted (a
  // frame of the page may do that): no game, and the page area stays.
  for (const wchar_t* stranger : {L"https://stranger.example/?client=1", L"http://h/play?sid=7&client=1",
                                  L"http://localhost:1/?to=http://127.0.0.1/&client=1"}) {
    SCOPED_TRACE(stranger);
    cancel = false;
    dlg->OnBeforeNavigate2(119, page, stranger, 0, L"", nullptr, L"", cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(g_received.size(), 1u);
    EXPECT_EQ(dlg->GameUrl(), game);
  }

  // A script link that mentions a game link runs: the page's script decides.
  cancel = false;
  dlg->OnBeforeNavigate2(119, page, L"javascript:go('" + game + L"')", 0, L"", nullptr, L"", cancel);
  EXPECT_FALSE(cancel);
  EXPECT_EQ(g_received.size(), 1u);

  // A sub-frame (or an event that names no frame) with a game link on a
  // stranger's origin opens nothing and is left to load in its frame; on a
  // trusted origin it opens the game as the top window's link does.
  ComPtr<IDispatch> frame = External(dlg);
  ASSERT_NE(frame, nullptr);
  for (IDispatch* other : {frame.Get(), static_cast<IDispatch*>(nullptr)}) {
    cancel = false;
    dlg->OnBeforeNavigate2(119, other, L"https://stranger.example/?client=1", 0, L"ad", nullptr, L"", cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(g_received.size(), 1u);
    EXPECT_EQ(dlg->GameUrl(), game);
  }
  const std::wstring inFrame = PortalAddress(L"/x?client=1");
  dlg->OnBeforeNavigate2(119, frame.Get(), inFrame, 0, L"list", nullptr, L"", cancel);
  EXPECT_FALSE(cancel);
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[1].gameUrl, inFrame);
  EXPECT_EQ(dlg->GameUrl(), inFrame);
  g_received.pop_back();
  dlg->OnOpenGameWindowNew(game, L"", L"", 0);  // back to the first game for what follows
  g_received.pop_back();

  // A new-window game link only stores the URL (which an open game window
  // reloads on F9), and only on a trusted origin; the browser opens nothing.
  dlg->OnNewWindow3(119, nullptr, cancel, NWMF_USERINITED, L"", L"https://stranger.example/?client=1");
  EXPECT_TRUE(cancel);
  EXPECT_EQ(dlg->GameUrl(), game);
  EXPECT_EQ(g_received.size(), 1u);
  dlg->OnNewWindow3(119, nullptr, cancel, NWMF_USERINITED, L"", PortalAddress(L"/game/play/?other=1&client=1"));
  EXPECT_TRUE(cancel);
  EXPECT_EQ(dlg->GameUrl(), PortalAddress(L"/game/play/?other=1&client=1"));
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[1].message, kGameLink);
  EXPECT_EQ(g_received[1].gameUrl, PortalAddress(L"/game/play/?other=1&client=1"));
}

TEST_F(PageArea, OnlyWebAboutAndScriptAddressesAreLoaded) {
  CWebDlg* dlg = Create();
  ASSERT_NE(dlg, nullptr);
  PumpPending();
  g_received.clear();
  const struct {
    const wchar_t* url;
    bool cancelled;
  } cases[] = {
      {L"http://h/a", false},
      {L"https://h/a", false},
      {L"about:blank", false},
      {L"javascript:void(0)", false},
      {L"res://ieframe.dll/navcancl.htm#http://h/a", false},
      {L"res://shdoclc.dll/navcancl.htm", true},
      {L"res://C:\\Users\\p\\Downloads\\ieframe.dll/x.htm", true},
      {L"file:///C:/Windows/notepad.exe", true},
      {L"file:///C:/x.html?client=1", true},
      {L"qetestlink://news/42", true},
      {L"mailto:a@example.com", true},
  };
  for (IDispatch* frame : {static_cast<IDispatch*>(dlg->Browser().WebBrowser()), static_cast<IDispatch*>(nullptr)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.url);
      bool cancel = false;
      dlg->OnBeforeNavigate2(119, frame, c.url, 0, L"", nullptr, L"", cancel);
      EXPECT_EQ(cancel, c.cancelled);
    }
  }
  EXPECT_TRUE(g_received.empty());  // a file: address with "client=1" opens no game
}

TEST_F(PageArea, NewWindowsOpenOnlyWebAddressesInTheSystemBrowser) {
  // A URL scheme of the test's own whose handler would record being started.
  TempFolder folder;
  const std::wstring recorder = folder / L"launch_recorder.exe";
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"launch_recorder.exe").c_str(), recorder.c_str(), FALSE));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"qetestlink", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
  RegCloseKey(key);
  const std::wstring command = L"\"" + recorder + L"\" \"%1\"";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, L"qetestlink\\shell\\open\\command", nullptr,
                            REG_SZ, command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RecordingBrowser browser;
  ASSERT_TRUE(browser.Ready());

  CWebDlg* dlg = Create();
  ASSERT_NE(dlg, nullptr);
  const std::wstring before = dlg->GameUrl();
  for (const wchar_t* dropped : {L"qetestlink://news/42", L"file:///" , L"file:///C:/Windows/notepad.exe",
                                 L"C:\\Windows\\notepad.exe", L"\\\\server\\share\\a.exe",
                                 L"javascript:alert(1)", L"mailto:a@example.com"}) {
    SCOPED_TRACE(dropped);
    bool cancel = false;
    dlg->OnNewWindow3(119, nullptr, cancel, NWMF_USERINITED, L"", dropped);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(dlg->Url(), dropped);
  }
  // A web address does reach the default browser.
  bool cancel = false;
  const std::wstring news = PortalAddress(L"/news?id=42");
  dlg->OnNewWindow3(119, nullptr, cancel, NWMF_USERINITED, L"", news);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(browser.FirstAddress(), news);
  EXPECT_EQ(browser.OpenedUrls(), std::vector<std::wstring>{news});
  EXPECT_EQ(dlg->GameUrl(), before);

  // A signed link's '|', space and braces reach it percent-encoded, as one word.
  const std::wstring signedLink = PortalAddress(L"/pay?sig=a|b c&t={1}");
  const std::wstring encoded = PortalAddress(L"/pay?sig=a%7Cb%20c&t=%7B1%7D");
  dlg->OnNewWindow3(119, nullptr, cancel, NWMF_USERINITED, L"", signedLink);
  // Each open starts its own recorder; wait for this one before the next
  // start, or the two may note their addresses in either order.
  EXPECT_EQ(browser.OpenedUrls(), (std::vector<std::wstring>{news, encoded}));

  // A window no click opened: from a stranger's page (a frame's
  // advertisement) it goes nowhere; our own page's script keeps it.
  const std::wstring popup = PortalAddress(L"/news?id=43");
  for (const wchar_t* opener : {L"http://stranger.example/ad", L""}) {
    dlg->OnNewWindow3(119, nullptr, cancel, NWMF_FIRST, opener, popup);
    EXPECT_TRUE(cancel);
  }
  dlg->OnNewWindow3(119, nullptr, cancel, NWMF_FIRST, PortalAddress(L"/game/s/wdAccess/"), popup);
  EXPECT_EQ(browser.OpenedUrls(), (std::vector<std::wstring>{news, encoded, popup}));
  // The custom protocol's program was never started.
  EXPECT_FALSE(FileExists(folder / L"launch.txt"));
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"qetestlink");
}

TEST_F(PageArea, PageScriptStoresWhatTheMainWindowNeeds) {
  CWebDlg* dlg = Create();
  ASSERT_NE(dlg, nullptr);
  PumpPending();
  g_received.clear();
  ComPtr<IDispatch> external = External(dlg);
  ASSERT_NE(external, nullptr);

  EXPECT_EQ(Call(external.Get(), L"OpenGameWindowNew", {L"http://g/1", L"b", L"S1", L"x"}), S_OK);
  EXPECT_EQ(Call(external.Get(), L"WD_JAPI", {L"OpenGame", L"http://g/2|s"}), S_OK);
  EXPECT_EQ(Call(external.Get(), L"WD_JAPI", {L"OpenGame", L"http://g/3|b|c|d"}), S_OK);
  ASSERT_EQ(g_received.size(), 3u);
  EXPECT_EQ(g_received[0].gameUrl, L"http://g/1");
  EXPECT_EQ(g_received[0].serverName, L"S1");
  EXPECT_EQ(g_received[1].gameUrl, L"http://g/2");
  EXPECT_EQ(g_received[1].serverName, L"s");
  EXPECT_EQ(g_received[2].serverName, L"c|d");
  for (const Received& r : g_received) EXPECT_EQ(r.message, kOpenGame);

  session.SetAccountBound(true);
  Call(external.Get(), L"API_jihuo", {});
  EXPECT_FALSE(session.AccountBound());
  Call(external.Get(), L"API_success", {});
  EXPECT_TRUE(session.AccountBound());
  Call(external.Get(), L"WD_JAPI", {L"ShowBindBtn"});
  EXPECT_FALSE(session.AccountBound());

  const std::wstring pay = PortalAddress(L"/pay/?o=1");
  EXPECT_EQ(Call(external.Get(), L"WD_JAPI", {L"openPay", pay}), S_OK);
  EXPECT_EQ(session.PayUrl(), pay);

  // Two requests before the main window gets to either: each arrives with
  // the parameter it was made with, in order (not the later one twice).
  g_received.clear();
  Call(external.Get(), L"WD_JAPI", {L"ShowIM", L"vip|7"});
  Call(external.Get(), L"WD_JAPI", {L"ShowIM", L"vip|8"});
  EXPECT_TRUE(g_received.empty());  // posted, not sent
  ASSERT_TRUE(PumpUntil([] { return g_received.size() >= 2; }));
  ASSERT_EQ(g_received.size(), 2u);
  for (const auto& [r, parameter] : {std::pair{g_received[0], L"vip|7"}, std::pair{g_received[1], L"vip|8"}}) {
    EXPECT_EQ(r.message, kServiceRequest);
    EXPECT_EQ(r.gameUrl, parameter);
  }
}

TEST_F(PageArea, RegistrationIsRecordedOnceInTheDataFile) {
  DeleteFileW(DataFile().c_str());
  CWebDlg* dlg = Create();
  ASSERT_NE(dlg, nullptr);
  ComPtr<IDispatch> external = External(dlg);
  ASSERT_NE(external, nullptr);

  for (const wchar_t* ignored : {L"3", L"", L"1 ", L"12"}) {
    Call(external.Get(), L"WD_JAPI", {L"AccountRegisterSuccess", ignored});
  }
  EXPECT_FALSE(dlg->Registered());
  EXPECT_FALSE(FileExists(DataFile()));

  Call(external.Get(), L"WD_JAPI", {L"AccountRegisterSuccess", L"2"});
  EXPECT_TRUE(dlg->Registered());
  wchar_t value[16] = {};
  GetPrivateProfileStringW(L"account", L"reg", L"", value, 16, DataFile().c_str());
  EXPECT_STREQ(value, L"1");

  // Once registered, nothing is written again.
  ASSERT_TRUE(DeleteFileW(DataFile().c_str()));
  Call(external.Get(), L"WD_JAPI", {L"AccountRegisterSuccess", L"1"});
  EXPECT_FALSE(FileExists(DataFile()));
}

TEST_F(PageArea, TheUsrSpanNamesTheUserAndTheFirstPageShowsTheArea) {
  CWebDlg* dlg = Create();
  ASSERT_NE(dlg, nullptr);

  // Not an HTML document: nothing changes, the area stays hidden.
  ComPtr<IDispatch> notADocument = External(dlg);
  dlg->ApplyLoadedDocument(notADocument.Get());
  EXPECT_EQ(dlg->UserName(), L"");
  EXPECT_FALSE(IsWindowVisible(dlg->m_hWnd));
  EXPECT_TRUE(dlg->WaitsFirstPage());

  FakeHtmlDocument page({{false, L"", L"no id"},
                         {true, L"USR", L"Capitals"},
                         {true, L"user", L"Other"},
                         {true, L"usr", L"Tom"},
                         {true, L"usr", L"Second"}});
  dlg->ApplyLoadedDocument(static_cast<IDispatch*>(page.Dispatch()));
  EXPECT_EQ(dlg->UserName(), L"\u6b22\u8fceTom");
  EXPECT_EQ(page.InnerTextReads(), 1);
  EXPECT_TRUE(IsWindowVisible(dlg->m_hWnd));
  EXPECT_FALSE(dlg->WaitsFirstPage());

  // A later page without the span keeps the name; the main window decides
  // visibility from now on.
  ShowWindow(dlg->m_hWnd, SW_HIDE);
  FakeHtmlDocument later({{true, L"USR", L"Capitals"}});
  dlg->ApplyLoadedDocument(static_cast<IDispatch*>(later.Dispatch()));
  EXPECT_EQ(dlg->UserName(), L"\u6b22\u8fceTom");
  EXPECT_FALSE(IsWindowVisible(dlg->m_hWnd));
}

TEST_F(PageArea, RefreshAndEscapeAreSwallowedAndAltF4AsksBeforeExiting) {
  CWebDlg* dlg = Create();
  ASSERT_NE(dlg, nullptr);
  ComPtr<IOleInPlaceObject> inPlace;
  HWND inner = nullptr;
  ASSERT_EQ(dlg->Browser().HostWindow().GetControlUnknown().As(&inPlace), S_OK);
  inPlace->GetWindow(&inner);
  ASSERT_NE(inner, nullptr);

  for (const WPARAM key : {VK_F5, VK_ESCAPE}) {
    MSG msg{inner, WM_KEYDOWN, key, 0};
    EXPECT_TRUE(CWinApp::PreTranslate(msg)) << key;
  }
  MSG letter{inner, WM_KEYDOWN, 'A', 0};
  EXPECT_FALSE(CWinApp::PreTranslate(letter));
  g_received.clear();

  for (const int button : {IDCANCEL, IDOK}) {
    MessageBoxAnswerer answerer(button);
    MSG altF4{inner, WM_SYSKEYDOWN, VK_F4, 0x20000000};
    EXPECT_TRUE(CWinApp::PreTranslate(altF4));
    const auto boxes = answerer.Seen();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"\u786e\u5b9a\u8981\u9000\u51fa\u5417\uff1f");
    EXPECT_EQ(boxes[0].caption, L"\u9000\u51fa\u63d0\u793a");
    if (button == IDCANCEL) {
      EXPECT_TRUE(g_received.empty());
    }
  }
  ASSERT_EQ(g_received.size(), 1u);
  EXPECT_EQ(g_received[0].message, static_cast<UINT>(WM_CLOSE));
}
