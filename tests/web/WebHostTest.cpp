// The browser control hosted for real: the system's CLSID_WebBrowser, here
// Wine's, which runs without its HTML engine add-on. Creation, in-place
// activation, client-site exchange, Silent, Navigate2 and BeforeNavigate2
// work without the engine; no document is created, so NavigateComplete2 and
// DocumentComplete never fire and get_Document answers nothing.
#include <gtest/gtest.h>

#include <exdisp.h>
#include <wrl/client.h>

#include "BrowserEvents.h"
#include "BrowserHost.h"
#include "ClientSession.h"
#include "PageWnd.h"
#include "WinApp.h"
#include "Portal.h"
#include "WebTestSupport.h"

using Microsoft::WRL::ComPtr;

namespace {
class TopWindow {
 public:
  TopWindow() {
    m_hWnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 80, 800, 600, nullptr, nullptr,
                             nullptr, nullptr);
  }
  ~TopWindow() { DestroyWindow(m_hWnd); }
  HWND m_hWnd;
};

ComPtr<IOleClientSite> ClientSiteOf(const CControlHost& host) {
  ComPtr<IOleObject> object;
  ComPtr<IOleClientSite> site;
  if (auto control = host.GetControlUnknown(); control && SUCCEEDED(control.As(&object))) object->GetClientSite(&site);
  return site;
}

HWND InPlaceWindowOf(CControlHost& host) {
  ComPtr<IOleInPlaceObject> inPlace;
  HWND hwnd = nullptr;
  if (auto control = host.GetControlUnknown(); control && SUCCEEDED(control.As(&inPlace))) inPlace->GetWindow(&hwnd);
  return hwnd;
}

struct NavigationLog : CBrowserEvents {
  void OnBeforeNavigate2(UINT id, IDispatch*, const std::wstring& url, long, const std::wstring&, const VARIANT*,
                         const std::wstring&, bool&) override {
    ids.push_back(id);
    urls.push_back(url);
  }
  std::vector<UINT> ids;
  std::vector<std::wstring> urls;
};
}  // namespace

TEST(ControlHost, HostsTheBrowserInPlaceUnderItsOwnSiteAndFollowsTheWindowSize) {
  TopWindow top;
  CControlHost browser;
  ASSERT_TRUE(browser.CreateControl(CLSID_WebBrowser, L"", WS_CHILD | WS_VISIBLE, RECT{10, 20, 410, 320}, top.m_hWnd,
                                    131));
  EXPECT_EQ(GetDlgCtrlID(browser.m_hWnd), 131);
  ASSERT_NE(browser.GetControlUnknown(), nullptr);
  EXPECT_EQ(ClientSiteOf(browser).Get(), browser.GetContainerSite());

  // The container site has no document-host UI handler of its own.
  ComPtr<IUnknown> handler;
  EXPECT_EQ(browser.GetContainerSite()->QueryInterface(IID_IDocHostUIHandler, &handler), E_NOINTERFACE);

  HWND inner = InPlaceWindowOf(browser);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(GetParent(inner), browser.m_hWnd);
  EXPECT_TRUE(IsWindowVisible(inner));

  MoveWindow(browser.m_hWnd, 0, 0, 300, 200, TRUE);
  RECT rc{};
  GetWindowRect(inner, &rc);
  EXPECT_EQ(rc.right - rc.left, 300);
  EXPECT_EQ(rc.bottom - rc.top, 200);

  browser.DestroyWindow();
  EXPECT_EQ(browser.GetControlUnknown(), nullptr);
  EXPECT_FALSE(IsWindow(inner));
}

TEST(BrowserHost, CreationSilencesTheControlAndConnectsItsEventsUntilTheTearDown) {
  TopWindow top;
  CBrowserHost browser;
  NavigationLog log;
  ASSERT_TRUE(browser.Create(CLSID_WebBrowser, top.m_hWnd, RECT{0, 0, 400, 300}, 132, &log));
  EXPECT_EQ(GetDlgItem(top.m_hWnd, 132), browser.Window());

  ASSERT_NE(browser.WebBrowser(), nullptr);
  VARIANT_BOOL silent = VARIANT_FALSE;
  browser.WebBrowser()->get_Silent(&silent);
  EXPECT_EQ(silent, VARIANT_TRUE);

  EXPECT_EQ(browser.Navigate(L"about:blank"), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !log.urls.empty(); }));
  EXPECT_EQ(log.urls.front(), L"about:blank");
  EXPECT_EQ(log.ids.front(), 132u);

  // Tear-down disconnects the sink: nothing reaches it afterwards, and
  // nothing of the control is left.
  browser.TearDown();
  EXPECT_EQ(browser.Window(), nullptr);
  EXPECT_EQ(browser.WebBrowser(), nullptr);
  EXPECT_EQ(browser.Site(), nullptr);
  EXPECT_EQ(browser.Navigate(L"about:blank"), E_POINTER);
  const size_t seen = log.urls.size();
  PumpPending();
  EXPECT_EQ(log.urls.size(), seen);
  browser.TearDown();  // again: nothing to do
}

TEST(ControlHost, CreationFailsCleanlyForAClassThatIsNoControl) {
  TopWindow top;
  CControlHost host;
  const CLSID notRegistered = {0x1d4a0c2e, 0x7b1f, 0x4c55, {0x9e, 0x21, 0x52, 0x0b, 0x33, 0x6a, 0x11, 0x90}};
  EXPECT_FALSE(host.CreateControl(notRegistered, L"", WS_CHILD, RECT{0, 0, 10, 10}, top.m_hWnd, 7));
  EXPECT_EQ(host.m_hWnd, nullptr);
  EXPECT_EQ(GetDlgItem(top.m_hWnd, 7), nullptr);
  CBrowserHost browser;
  EXPECT_FALSE(browser.Create(notRegistered, top.m_hWnd, RECT{0, 0, 10, 10}, 8, nullptr));
  EXPECT_EQ(browser.Window(), nullptr);
  EXPECT_EQ(browser.WebBrowser(), nullptr);
  EXPECT_EQ(GetDlgItem(top.m_hWnd, 8), nullptr);
  EXPECT_EQ(browser.Navigate(L"about:blank"), E_POINTER);
  EXPECT_TRUE(browser.LocationUrl().empty());
  CWebCtrlInterFace* site = new CWebCtrlInterFace;
  site->AddRef();
  EXPECT_FALSE(AttachHostSite(host, site));
  MSG msg{top.m_hWnd, WM_KEYDOWN, VK_TAB, 0};
  EXPECT_FALSE(ForwardKeyToBrowser(host, &msg));
  site->Release();
}

TEST(HostSite, AttachedSiteIsTheControlsClientSiteAndIsFreedExactlyWhenTheControlLetsGo) {
  TopWindow top;
  CControlHost browser;
  ASSERT_TRUE(browser.CreateControl(CLSID_WebBrowser, L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, top.m_hWnd,
                                    131));
  ComPtr<IOleClientSite> container = browser.GetContainerSite();

  bool siteGone = false;
  bool bridgeGone = false;
  RecordingTarget target;
  CWebCtrlInterFace* site = new CountingSite(&siteGone);
  site->SetExternal(new CountingBridge(&target, &bridgeGone));
  site->AddRef();  // the window's reference

  ASSERT_TRUE(AttachHostSite(browser, site));
  EXPECT_EQ(ClientSiteOf(browser).Get(), static_cast<IOleClientSite*>(site));
  // Attaching again must not make the site its own fallback (delegation
  // would then never end).
  ASSERT_TRUE(AttachHostSite(browser, site));
  ComPtr<IOleContainer> oleContainer;
  EXPECT_EQ(site->GetContainer(&oleContainer), E_NOINTERFACE);  // the container site's answer

  MSG key{InPlaceWindowOf(browser), WM_KEYDOWN, VK_TAB, 0};
  EXPECT_FALSE(ForwardKeyToBrowser(browser, &key));

  // The window lets go first: the control still holds the site.
  CWebCtrlInterFace* windowPointer = site;
  site->Release();
  windowPointer = nullptr;
  EXPECT_FALSE(siteGone);
  EXPECT_FALSE(bridgeGone);
  EXPECT_GE(static_cast<CountingSite*>(site)->Count(), 1);

  // Destroying the control's window makes it let go: both are freed, and
  // nobody but the host and this test holds the container site any more.
  browser.DestroyWindow();
  EXPECT_TRUE(siteGone);
  EXPECT_TRUE(bridgeGone);
  EXPECT_EQ(CountOf(container.Get()), 2u);
  (void)windowPointer;
}

TEST(HostSite, TearDownReleasesTheWindowsReferenceThenDestroysTheControl) {
  TopWindow top;
  CBrowserHost browser;
  bool siteGone = false;
  auto* site = new CountingSite(&siteGone);
  browser.ReplaceSite(site);
  ASSERT_TRUE(browser.Create(CLSID_WebBrowser, top.m_hWnd, RECT{0, 0, 400, 300}, 120, nullptr));
  EXPECT_EQ(ClientSiteOf(browser.HostWindow()).Get(), static_cast<IOleClientSite*>(site));
  browser.Navigate(L"about:blank");
  PumpPending();

  browser.TearDown();
  EXPECT_EQ(browser.Site(), nullptr);
  EXPECT_TRUE(siteGone);
  EXPECT_EQ(browser.Window(), nullptr);
}

namespace {
// What the page windows share; these windows read nothing of it.
ClientSession& PageSession() {
  static ClientSession session;
  return session;
}

// A page window as the activation, pay and VIP windows build theirs; its
// site and bridge report their end.
class TestPageWnd : public CPageWnd {
 public:
  TestPageWnd(CWnd* owner, bool* siteGone, bool* bridgeGone) : CPageWnd(owner, PageSession(), SIZE{479, 287}, 131) {
    auto* site = new CountingSite(siteGone);
    // The browser shows one of the portal's pages.
    site->SetExternal(new CountingBridge(this, bridgeGone, [] { return PortalAddress(L"/game/s/jihuo/"); }));
    m_browser.ReplaceSite(site);
    CreatePageWindow();
  }
  void OnApiSuccess() override { ++apiSuccesses; }
  void Complete() { OnDocumentComplete(131, nullptr, L"about:blank"); }
  CWebCtrlInterFace* Site() const { return m_browser.Site(); }

  int apiSuccesses = 0;

 protected:
  POINT PagePosition(const RECT& owner) const override {
    return POINT{(owner.right - owner.left - 479) / 2, (owner.bottom - owner.top - 287) / 2};
  }
  std::wstring PageUrl() const override { return L"about:blank"; }
};

class OwnerWnd : public CWnd {
 public:
  OwnerWnd() {
    CreateEx(0, RegisterWndClass(0, nullptr, nullptr, nullptr), L"game", WS_POPUP | WS_VISIBLE, 50, 40, 1000, 700,
             nullptr, nullptr);
  }
};
}  // namespace

TEST(PageWindow, OpensHiddenOverItsOwnerWithTheBrowserUnderOurSiteAndClosesWithoutLeaks) {
  OwnerWnd owner;
  bool siteGone = false;
  bool bridgeGone = false;
  auto* page = new TestPageWnd(&owner, &siteGone, &bridgeGone);
  ASSERT_NE(page->m_hWnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(page->m_hWnd));
  EXPECT_EQ(GetAncestor(page->m_hWnd, GA_PARENT), owner.m_hWnd);
  EXPECT_TRUE(GetWindowLongW(page->m_hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(GetWindowLongW(page->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT rc{};
  GetWindowRect(page->m_hWnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 479);
  EXPECT_EQ(rc.bottom - rc.top, 287);
  EXPECT_EQ(rc.left, 50 + (1000 - 479) / 2);
  EXPECT_EQ(rc.top, 40 + (700 - 287) / 2);

  HWND browser = GetDlgItem(page->m_hWnd, 131);
  ASSERT_EQ(browser, page->Browser().Window());
  EXPECT_EQ(ClientSiteOf(page->Browser().HostWindow()).Get(), static_cast<IOleClientSite*>(page->Site()));

  // Page script's window.external is the window's bridge.
  ComPtr<IDocHostUIHandler> handler;
  ASSERT_EQ(ClientSiteOf(page->Browser().HostWindow()).As(&handler), S_OK);
  DOCHOSTUIINFO info{};
  ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
  EXPECT_TRUE(info.dwFlags & DOCHOSTUIFLAG_DPI_AWARE);  // pages drawn at the display's scale
  ComPtr<IDispatch> external;
  ASSERT_EQ(handler->GetExternal(&external), S_OK);
  LPOLESTR name = const_cast<LPOLESTR>(L"api_success");
  DISPID id = 0;
  ASSERT_EQ(external->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  DISPPARAMS none{};
  EXPECT_EQ(external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(page->apiSuccesses, 1);
  handler.Reset();

  page->Complete();
  EXPECT_TRUE(IsWindowVisible(page->m_hWnd));

  // Esc is swallowed, other keys are left to ordinary dispatch.
  MSG esc{browser, WM_KEYDOWN, VK_ESCAPE, 0};
  EXPECT_TRUE(CWinApp::PreTranslate(esc));
  MSG letter{browser, WM_KEYDOWN, 'A', 0};
  EXPECT_FALSE(CWinApp::PreTranslate(letter));

  // Script still holds the bridge when the window closes: the site goes
  // with the control, the bridge stays alive but reaches no window (and no
  // longer asks the window's browser which page it shows).
  delete page;
  EXPECT_TRUE(siteGone);
  EXPECT_FALSE(bridgeGone);
  EXPECT_EQ(external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), E_ACCESSDENIED);
  external.Reset();
  EXPECT_TRUE(bridgeGone);
}
