// The test browser control hosted through the client's own hosting code,
// with the local portal's pages.
#include <gtest/gtest.h>

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <wrl/client.h>

#include <algorithm>

#include "Deployment.h"
#include "HostedBrowser.h"
#include "HttpClient.h"
#include "PageDocument.h"
#include "Portal.h"
#include "TempFolder.h"
#include "TestBrowser.h"
#include "Text.h"

using Microsoft::WRL::ComPtr;

namespace {
// Substring search rather than equality, since request paths and event lines carry more than the
// part a test names.
bool AnyContains(const std::vector<std::wstring>& lines, const std::wstring& part) {
  for (const std::wstring& line : lines) {
    if (line.find(part) != std::wstring::npos) return true;
  }
  return false;
}

// Returns null at any failing step: no control, no IWebBrowser2, no document yet, or a document
// without IHTMLDocument2; callers either assert on it or let InnerTextById report "<no document>".
ComPtr<IHTMLDocument2> DocumentOf(IDispatch* control) {
  ComPtr<IWebBrowser2> browser;
  ComPtr<IDispatch> document;
  ComPtr<IHTMLDocument2> html;
  if (control && SUCCEEDED(control->QueryInterface(IID_PPV_ARGS(&browser))) &&
      SUCCEEDED(browser->get_Document(&document)) && document) {
    document.As(&html);
  }
  return html;
}

// The placeholder strings keep a missing document or element apart from an element whose text is
// really empty, which the tear-down test depends on when it expects "".
std::wstring InnerTextById(IHTMLDocument2* document, const wchar_t* id) {
  ComPtr<IHTMLElementCollection> all;
  if (!document || FAILED(document->get_all(&all))) return L"<no document>";
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(id);
  VARIANT index;
  VariantInit(&index);
  ComPtr<IDispatch> item;
  ComPtr<IHTMLElement> element;
  // An empty index variant asks the collection for the element by name alone; the name's BSTR is
  // freed right after the call.
  all->item(name, index, &item);
  VariantClear(&name);
  BSTR text = nullptr;
  // get_innerText may succeed with a null BSTR, which the next line turns into empty text.
  if (!item || FAILED(item.As(&element)) || FAILED(element->get_innerText(&text))) return L"<no element>";
  std::wstring result = text ? text : L"";
  SysFreeString(text);
  return result;
}

// The module an object's code lives in, by file name.
std::wstring ModuleOf(IUnknown* object) {
  HMODULE module = nullptr;
  // The first pointer-sized word of a COM object is its vtable pointer, an address inside the
  // module that implements the class; GetModuleHandleExW maps it back to that module without
  // adding a reference.
  void* code = *reinterpret_cast<void**>(object);  // the vtable lives in the module's image
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(code), &module)) {
    return L"";
  }
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring name = path;
  // Only the file name after the last backslash is kept, lowercased so the comparison with
  // "testbrowser.dll" ignores case; with no backslash, npos + 1 wraps to 0 and the path is kept
  // whole.
  name = name.substr(name.find_last_of(L'\\') + 1);
  for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
  return name;
}

// Reads the default value of the class key's InprocServer32, the DLL path COM loads for that
// class; size is in bytes as RegGetValueW expects, and on failure the zeroed buffer makes the
// result empty.
std::wstring ServerValue() {
  wchar_t value[MAX_PATH] = L"";
  DWORD size = sizeof(value);
  RegGetValueW(HKEY_LOCAL_MACHINE,
               L"Software\\Classes\\CLSID\\{8856F961-340A-11D0-A96B-00C04FD705A2}\\InprocServer32", nullptr,
               RRF_RT_REG_SZ, nullptr, value, &size);
  return value;
}

class TestBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test here needs the test control registered in place of the system one; without the
    // DLL beside the program there is nothing to test.
    ASSERT_TRUE(m_registration.Registered()) << "testbrowser.dll is not beside the test program";
    FetchPage(PortalAddress(L"/__reset"));
  }

  // Navigates and waits for the page to be complete (its onload run).
  HWND Load(HostedBrowser& host, const std::wstring& path) {
    // Null means either Navigate refused or no view of this process showed the path; otherwise the
    // view that did is returned.
    if (!host.Navigate(PortalAddress(path))) return nullptr;
    return WaitForLoadedPage(GetCurrentProcessId(), path);
  }

  // A fixture member, so the registration spans each test from before SetUp to after its tear-down
  // and is then undone.
  TestBrowserRegistration m_registration;
  // Records each bridge call as a "Name(arguments)" string that the tests compare.
  RecordingTarget m_target;
};

TEST_F(TestBrowserTest, NavigateRaisesTheEventsInOrderWithTheArgumentTypesOfTheSystemControl) {
  TempFolder folder;
  const std::wstring journal = folder / L"journal.txt";
  // The journal variable is set before the host exists and cleared once the page is loaded; the
  // expected file shows the control writing one line per event it raises in that span.
  SetEnvironmentVariableW(L"QE_TESTBROWSER_JOURNAL", journal.c_str());
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const std::wstring url = PortalAddress(L"/game/play/?server=2&client=1");

  ASSERT_TRUE(host.Navigate(url));
  // BeforeNavigate2 is raised inside Navigate; the page itself comes later.
  ASSERT_EQ(host.events.events, std::vector<std::wstring>{L"BeforeNavigate2 " + url});
  // Only BeforeNavigate2 has fired, synchronously inside Navigate, and the view has no loaded
  // address yet.
  EXPECT_EQ(LoadedUrl(host.View()), L"");
  const HWND view = WaitForLoadedPage(GetCurrentProcessId(), L"/game/play/?server=2");
  SetEnvironmentVariableW(L"QE_TESTBROWSER_JOURNAL", nullptr);

  ASSERT_EQ(view, host.View());
  EXPECT_EQ(LoadedUrl(view), url);
  const std::vector<std::wstring> expected = {L"BeforeNavigate2 " + url, L"NavigateComplete2 " + url,
                                              L"TitleChange 联通二区", L"DocumentComplete " + url};
  EXPECT_EQ(host.events.events, expected);
  // Without frames, every event carrying a sender names the top-level control itself.
  for (IDispatch* sender : host.events.senders) EXPECT_EQ(sender, host.Control());
  EXPECT_EQ(ReadFileBytes(journal), WideToUtf8(L"BeforeNavigate2 " + url + L"\nNavigateComplete2 " + url +
                                               L"\nTitleChange 联通二区\nDocumentComplete " + url + L"\n"));

  // What a raw sink receives, first argument first.
  const VARTYPE byRef = VT_BYREF | VT_VARIANT;
  const RawEventSink::Call* before = host.raw->Find(DISPID_BEFORENAVIGATE2);
  ASSERT_NE(before, nullptr);
  // Listed first argument first: the dispatch, five by-reference variants (URL, flags, target
  // frame, post data, headers) and the cancel flag as VT_BYREF|VT_BOOL so the sink can write it
  // back.
  EXPECT_EQ(before->types, (std::vector<VARTYPE>{VT_DISPATCH, byRef, byRef, byRef, byRef, byRef, VT_BYREF | VT_BOOL}));
  EXPECT_EQ(before->innerTypes[1], VT_BSTR);  // URL
  EXPECT_EQ(before->innerTypes[2], VT_I4);    // Flags
  EXPECT_EQ(before->innerTypes[5], VT_BSTR);  // Headers
  for (DISPID id : {DISPID_NAVIGATECOMPLETE2, DISPID_DOCUMENTCOMPLETE}) {
    const RawEventSink::Call* call = host.raw->Find(id);
    ASSERT_NE(call, nullptr) << id;
    EXPECT_EQ(call->types, (std::vector<VARTYPE>{VT_DISPATCH, byRef})) << id;
    EXPECT_EQ(call->innerTypes[1], VT_BSTR) << id;
  }
  const RawEventSink::Call* title = host.raw->Find(DISPID_TITLECHANGE);
  ASSERT_NE(title, nullptr);
  // TitleChange passes its text as a plain BSTR, not by reference.
  EXPECT_EQ(title->types, std::vector<VARTYPE>{VT_BSTR});

  // The document the host reads afterwards.
  ComPtr<IHTMLDocument2> document = DocumentOf(host.Control());
  ASSERT_TRUE(document);
  BSTR text = nullptr;
  // After the load the host reads the title and element text through the standard document
  // interfaces, not through the event arguments.
  ASSERT_EQ(document->get_title(&text), S_OK);
  EXPECT_STREQ(text, L"联通二区");
  SysFreeString(text);
  EXPECT_EQ(InnerTextById(document.Get(), L"server"), L"联通二区");
}

TEST_F(TestBrowserTest, CancelInBeforeNavigate2KeepsThePageFromBeingFetched) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  host.events.onEvent = [](const std::wstring& event, const std::wstring& url, bool& cancel) {
    // Only the server=3 navigation is cancelled; the later one for server=1 goes through
    // unchanged.
    if (event == L"BeforeNavigate2" && url.find(L"server=3") != std::wstring::npos) cancel = true;
  };
  ASSERT_TRUE(host.Navigate(PortalAddress(L"/game/play/?server=3&client=1")));
  // A later navigation that is let through shows that the first one had its chance to be fetched.
  ASSERT_NE(Load(host, L"/game/play/?server=1&client=1"), nullptr);

  const std::vector<std::wstring> paths = PortalRequests();
  // By the time the server=1 page is complete the portal has logged its request, while server=3
  // was never requested and never completed.
  EXPECT_TRUE(AnyContains(paths, L"server=1"));
  EXPECT_FALSE(AnyContains(paths, L"server=3"));
  EXPECT_FALSE(AnyContains(host.events.events, L"NavigateComplete2 " + PortalAddress(L"/game/play/?server=3")));
}

TEST_F(TestBrowserTest, TheAccessPageRunsItsScriptThroughTheClientBridgeAndShowsItsUser) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  ASSERT_NE(Load(host, L"/game/s/wdAccess/?name=qe&uid=12345&suid=678"), nullptr);

  ComPtr<IHTMLDocument2> document = DocumentOf(host.Control());
  const PageUser user = ReadPageUser(document.Get());
  EXPECT_TRUE(user.readable);
  EXPECT_EQ(user.text, std::optional<std::wstring>(L"玩家12345"));
  // window.onload asked the bridge for its versions and handed it the pay address.
  EXPECT_EQ(m_target.calls, std::vector<std::wstring>{L"OpenPay(" + PortalAddress(L"/game/s/pay/?g=qe&uid=12345") + L")"});
  // rfind with position 0 tests that the text starts with the given prefix.
  EXPECT_EQ(InnerTextById(document.Get(), L"client").rfind(L"客户端 接口 ", 0), 0u)
      << WideToUtf8(InnerTextById(document.Get(), L"client"));
}

// Each case loads a page, optionally runs a script, then optionally clicks an element, and
// compares the bridge calls made; an empty call list means the action must not reach the bridge,
// and a null noteId skips the text check.
struct DriverCase {
  const wchar_t* page;
  const wchar_t* script;  // run first, when given
  const wchar_t* click;   // then clicked, when given
  std::vector<std::wstring> calls;
  const wchar_t* noteId;    // an element whose text the page changes
  const wchar_t* noteText;
};

class DriverTest : public TestBrowserTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(DriverTest, ScriptsAndClicksReachTheBridgeAsThePageWouldSendThem) {
  const DriverCase& c = GetParam();
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const HWND view = Load(host, c.page);
  ASSERT_NE(view, nullptr);
  // Clearing after the load drops calls made by the page's onload, so only the action's own calls
  // are compared.
  m_target.calls.clear();

  if (c.script) {
    EXPECT_TRUE(RunScriptInPage(view, c.script));
  }
  if (c.click) {
    EXPECT_TRUE(ClickInPage(view, c.click));
  }

  EXPECT_EQ(m_target.calls, c.calls);
  if (c.noteId) {
    EXPECT_EQ(InnerTextById(DocumentOf(host.Control()).Get(), c.noteId), c.noteText);
  }
}

// The game addresses the page scripts pass to the bridge, built the same way as the portal
// addresses the tests use.
const std::wstring kGame1 = PortalAddress(L"/game/play/?server=1&client=1");
const std::wstring kGame2 = PortalAddress(L"/game/play/?server=2&client=1");

// Worked cases: openByScript for server 1 goes out as OpenGameWindowNew with comma-separated
// arguments, for server 2 as OpenGame with '|'-separated ones; binding with no account only writes
// a note, binding with "abc" reports it and then ApiSuccess.
INSTANTIATE_TEST_SUITE_P(
    PortalPages, DriverTest,
    ::testing::Values(
        DriverCase{L"/game/s/wdAccess/?uid=1", nullptr, L"register", {L"AccountRegisterSuccess(1)"}},
        DriverCase{L"/game/s/wdAccess/?uid=1", nullptr, L"bound", {L"ApiSuccess()"}},
        DriverCase{L"/game/s/wdAccess/?uid=1", nullptr, L"unbound", {L"ShowBindBtn()"}},
        DriverCase{L"/game/s/wdAccess/?uid=1&suid=2", nullptr, L"vip", {L"ShowIM(kf01|1|1001|2|qe|vip|1|)"}},
        DriverCase{L"/game/s/wdAccess/?uid=1", L"openByScript(1, '电信一区')", nullptr,
                   {L"OpenGameWindowNew(" + kGame1 + L",,电信一区,0)"}},
        DriverCase{L"/game/s/wdAccess/?uid=1", L"openByScript(2, '联通二区')", nullptr,
                   {L"OpenGame(" + kGame2 + L"|2|联通二区)"}},
        DriverCase{L"/game/s/jihuo/?game=tmvr", nullptr, L"bind", {}, L"note", L"请输入账号"},
        DriverCase{L"/game/s/jihuo/?game=tmvr", L"document.getElementById('account').value = 'abc';", L"bind",
                   {L"AccountBindSuccess(abc)", L"ApiSuccess()"}, L"note", L"绑定成功"},
        DriverCase{L"/game/s/jihuo/?game=tmvr", nullptr, L"close", {L"CloseBindPage()"}},
        DriverCase{L"/game/s/pay/?g=qe", nullptr, L"paid", {L"ClosedBox()"}},
        DriverCase{L"/game/s/vipchat/?name=a", L"document.getElementById('text').value = '你好';", L"send", {},
                   L"log", L"客服a（在线）：您好，请问有什么可以帮您？\n我：你好"},
        DriverCase{L"/game/s/vipchat/?name=a", nullptr, L"leave", {L"ApiClose()"}}));

TEST_F(TestBrowserTest, TheDriverSaysWhenNothingRanOrMatched) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const HWND view = Load(host, L"/game/s/pay/?g=qe");
  ASSERT_NE(view, nullptr);

  // The driver reports false for a click with no matching element, a script that fails to parse,
  // one that fails at run time, and a null view; only a script that runs through gives true.
  EXPECT_FALSE(ClickInPage(view, L"no-such-element"));
  EXPECT_FALSE(RunScriptInPage(view, L"this is not script"));
  EXPECT_FALSE(RunScriptInPage(view, L"undefinedFunction()"));
  EXPECT_TRUE(RunScriptInPage(view, L"var ok = 1;"));
  EXPECT_FALSE(RunScriptInPage(nullptr, L"var ok = 1;"));
}

TEST_F(TestBrowserTest, ALinkClickNavigatesTheControl) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const HWND view = Load(host, L"/game/s/wdAccess/?uid=1");
  ASSERT_NE(view, nullptr);
  host.events.events.clear();

  // The link is clicked by a part of its href; following it raises the same four events as a
  // host-started Navigate, in the same view.
  ASSERT_TRUE(ClickInPage(view, L"server=3&client=1"));
  ASSERT_EQ(WaitForLoadedPage(GetCurrentProcessId(), L"/game/play/?server=3"), view);
  const std::wstring url = PortalAddress(L"/game/play/?server=3&client=1");
  const std::vector<std::wstring> expected = {L"BeforeNavigate2 " + url, L"NavigateComplete2 " + url,
                                              L"TitleChange 双线三区", L"DocumentComplete " + url};
  EXPECT_EQ(host.events.events, expected);
}

TEST_F(TestBrowserTest, SetTimeoutRunsAfterTheDriverCallReturnedAndClearTimeoutDropsIt) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const HWND view = Load(host, L"/game/s/wdAccess/?uid=1");
  ASSERT_NE(view, nullptr);
  m_target.calls.clear();

  // What a test does when a page action would open a modal box: the script returns first.
  ASSERT_TRUE(RunScriptInPage(view, L"setTimeout(function () { registered(); }, 0);"
                                    L"var dropped = setTimeout('bound(true)', 0); clearTimeout(dropped);"
                                    L"setTimeout('bound(false)', 20);"));
  EXPECT_TRUE(m_target.calls.empty());
  ASSERT_TRUE(PumpUntil([&] { return m_target.calls.size() >= 2; }));
  // A predicate that never holds just pumps for the whole span, giving the cleared timer a chance
  // to fire and show up as a third call.
  PumpUntil([] { return false; }, 10);
  // registered() comes out as AccountRegisterSuccess(1) and bound(false) as ShowBindBtn();
  // bound(true) from the cleared timer is absent.
  EXPECT_EQ(m_target.calls, (std::vector<std::wstring>{L"AccountRegisterSuccess(1)", L"ShowBindBtn()"}));
}

TEST_F(TestBrowserTest, ThePageIsDrawnAndAMouseClickOnALinkFollowsIt) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const HWND view = Load(host, L"/game/s/wdAccess/?uid=1");
  ASSERT_NE(view, nullptr);
  host.events.events.clear();

  RedrawWindow(view, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetDC(view);
  POINT link{-1, -1};
  int titleBar = 0;
  // Scans rows 0–199 and columns 0–399, counting pixels of the exact colour tallied as titleBar
  // and stopping at the first strongly blue one; the inner break leaves only its row, and the
  // outer condition then ends the scan.
  for (int y = 0; y < 200 && link.x < 0; ++y) {
    for (int x = 0; x < 400; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (c == RGB(225, 232, 242)) ++titleBar;
      if (GetBValue(c) > 150 && GetRValue(c) < 80 && GetGValue(c) < 130) {  // the links' blue
        link = POINT{x, y};
        break;
      }
    }
  }
  ReleaseDC(view, dc);
  // Over 1000 pixels of that colour shows the page was actually painted, not just loaded.
  EXPECT_GT(titleBar, 1000);
  ASSERT_GE(link.x, 0) << "no link drawn";

  // A lone button-up message sent synchronously is enough: the event list is checked as soon as
  // SendMessageW returns, with no pumping.
  SendMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(link.x, link.y));
  // The first link on the page is the first server's.
  ASSERT_FALSE(host.events.events.empty());
  EXPECT_EQ(host.events.events.front(), L"BeforeNavigate2 " + PortalAddress(L"/game/play/?server=1&client=1"));
}

// A url starting with '/' is a portal path; others are absolute. The error page's address is
// errorPage with the failed URL appended after its '#'.
struct FailedFetchCase {
  const wchar_t* url;
  const wchar_t* errorPage;
};

class FailedFetchTest : public TestBrowserTest, public ::testing::WithParamInterface<FailedFetchCase> {};

TEST_P(FailedFetchTest, AFailedFetchStillCompletesWithAnErrorPage) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const std::wstring url = GetParam().url[0] == L'/' ? PortalAddress(GetParam().url) : GetParam().url;
  const std::wstring errorUrl = GetParam().errorPage + url;

  ASSERT_TRUE(host.Navigate(url));
  EXPECT_EQ(WaitForLoadedPage(GetCurrentProcessId(), GetParam().errorPage), host.View());

  EXPECT_EQ(LoadedUrl(host.View()), errorUrl);
  // NavigateError reaches the raw sink only; EventLog has no handler for it, so the logged list
  // goes straight to a second BeforeNavigate2 for the error page.
  ASSERT_NE(host.raw->Find(DISPID_NAVIGATEERROR), nullptr);
  const std::vector<std::wstring> expected = {L"BeforeNavigate2 " + url, L"BeforeNavigate2 " + errorUrl,
                                              L"NavigateComplete2 " + errorUrl, L"TitleChange 无法显示此页",
                                              L"DocumentComplete " + errorUrl};
  EXPECT_EQ(host.events.events, expected);
}

// The error page is a navigation of its own; a host that refuses it is left
// with a blank page.
TEST_F(TestBrowserTest, AHostMayRefuseTheErrorPage) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  host.events.onEvent = [](const std::wstring& event, const std::wstring& url, bool& cancel) {
    // Refusing every res: address cancels the error page's own BeforeNavigate2, so the view ends
    // on about:blank.
    if (event == L"BeforeNavigate2" && url.rfind(L"res:", 0) == 0) cancel = true;
  };
  ASSERT_TRUE(host.Navigate(PortalAddress(L"/no/such/page")));
  EXPECT_EQ(WaitForLoadedPage(GetCurrentProcessId(), L"about:blank"), host.View());
  ASSERT_GE(host.events.events.size(), 2u);
  // Index 1 is the refused error navigation, right after the announcement of the failed page
  // itself.
  EXPECT_EQ(host.events.events[1], L"BeforeNavigate2 res://ieframe.dll/http_404.htm#" +
                                       PortalAddress(L"/no/such/page"));
}

// A missing portal page gives the 404 page; a closed loopback port and an outside host both give
// the same DNS error page.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedFetchTest,
    ::testing::Values(FailedFetchCase{L"/no/such/page", L"res://ieframe.dll/http_404.htm#"},
                      FailedFetchCase{L"http://127.0.0.1:1/", L"res://ieframe.dll/dnserrordiagoff.htm#"},
                      FailedFetchCase{L"http://example.com/", L"res://ieframe.dll/dnserrordiagoff.htm#"}));

TEST_F(TestBrowserTest, ANavigationWithNoPageBehindItJustEnds) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const HWND view = Load(host, L"/game/play/?server=1");
  ASSERT_NE(view, nullptr);
  host.events.events.clear();

  // A client: address has no page: nothing completes for it, so the next event logged is the
  // following portal navigation's announcement.
  ASSERT_TRUE(host.Navigate(L"client://loadgame?to=x"));
  ASSERT_NE(Load(host, L"/game/play/?server=2"), nullptr);

  ASSERT_GE(host.events.events.size(), 2u);
  EXPECT_EQ(host.events.events[0], L"BeforeNavigate2 client://loadgame?to=x");
  EXPECT_EQ(host.events.events[1], L"BeforeNavigate2 " + PortalAddress(L"/game/play/?server=2"));
}

TEST_F(TestBrowserTest, ANavigationStartedInsideBeforeNavigate2ReplacesTheOneAnnounced) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const std::wstring announced = PortalAddress(L"/game/play/?server=1&announced=1");
  const std::wstring game = PortalAddress(L"/game/play/?server=3");
  // As the game window does with its own scheme: the handler navigates to another address.
  host.events.onEvent = [&](const std::wstring& event, const std::wstring& url, bool&) {
    if (event == L"BeforeNavigate2" && url == announced) host.Navigate(game);
  };
  ASSERT_TRUE(host.Navigate(announced));
  ASSERT_EQ(WaitForLoadedPage(GetCurrentProcessId(), L"/game/play/?server=3"), host.View());

  const std::vector<std::wstring> expected = {L"BeforeNavigate2 " + announced, L"BeforeNavigate2 " + game,
                                              L"NavigateComplete2 " + game, L"TitleChange 双线三区",
                                              L"DocumentComplete " + game};
  EXPECT_EQ(host.events.events, expected);
  EXPECT_FALSE(AnyContains(PortalRequests(), L"announced=1"));
}

TEST_F(TestBrowserTest, WindowCloseAsksTheHostThroughWindowClosing) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const HWND view = Load(host, L"/game/s/vipchat/?name=a");
  ASSERT_NE(view, nullptr);
  host.events.events.clear();
  host.events.onEvent = [](const std::wstring& event, const std::wstring&, bool& cancel) {
    // Cancelling WindowClosing must keep the page: the view still shows the chat page afterwards.
    if (event == L"WindowClosing") cancel = true;
  };

  ASSERT_TRUE(RunScriptInPage(view, L"window.close();"));

  EXPECT_EQ(host.events.events, std::vector<std::wstring>{L"WindowClosing"});
  const RawEventSink::Call* closing = host.raw->Find(DISPID_WINDOWCLOSING);
  ASSERT_NE(closing, nullptr);
  // WindowClosing passes the child-window flag as VT_BOOL and cancel by reference so the handler's
  // answer gets back.
  EXPECT_EQ(closing->types, (std::vector<VARTYPE>{VT_BOOL, VT_BYREF | VT_BOOL}));
  EXPECT_EQ(LoadedUrl(view), PortalAddress(L"/game/s/vipchat/?name=a"));
}

// The three answers a host can give NewWindow3: cancel, let the control open the window itself, or
// hand out a browser of its own.
enum class NewWindowHost { Cancels, LetsThrough, HandsOutABrowser };

class NewWindowTest : public TestBrowserTest, public ::testing::WithParamInterface<NewWindowHost> {};

TEST_P(NewWindowTest, ABlankTargetLinkRaisesNewWindow3First) {
  HostedBrowser host(&m_target);
  // A second host, placed apart, whose control can be handed out as the new window's browser.
  HostedBrowser other(&m_target, RECT{900, 40, 1300, 400});
  ASSERT_TRUE(host.Created() && other.Created());
  const std::wstring access = PortalAddress(L"/game/s/wdAccess/?uid=1");
  const HWND view = Load(host, L"/game/s/wdAccess/?uid=1");
  ASSERT_NE(view, nullptr);
  host.events.events.clear();
  if (GetParam() == NewWindowHost::Cancels) {
    host.events.onEvent = [](const std::wstring& event, const std::wstring&, bool& cancel) {
      if (event == L"NewWindow3") cancel = true;
    };
  } else if (GetParam() == NewWindowHost::HandsOutABrowser) {
    // Control() adds no reference; per EventLog, one is added when the browser is handed out.
    host.events.newWindowBrowser = other.Control();
  }

  ASSERT_TRUE(ClickInPage(view, L"home"));

  const std::wstring home = PortalAddress(L"/");
  ASSERT_FALSE(host.events.events.empty());
  EXPECT_EQ(host.events.events.front(), L"NewWindow3 " + home);
  EXPECT_EQ(host.events.newWindowFlags, 0x6u);  // started by the user, the page's first window
  // The context is the address of the page that opened the window.
  EXPECT_EQ(host.events.newWindowContext, access);
  switch (GetParam()) {
    case NewWindowHost::Cancels:
      PumpUntil([] { return false; }, 20);
      // Cancelled, nothing follows NewWindow3 and the page stays where it was.
      EXPECT_EQ(host.events.events.size(), 1u);
      EXPECT_EQ(LoadedUrl(view), access);
      break;
    case NewWindowHost::LetsThrough:
      // Let through, the click's target loads into the same view, announced by a BeforeNavigate2
      // after NewWindow3.
      ASSERT_TRUE(PumpUntil([&] { return LoadedUrl(view) == home; }));
      EXPECT_EQ(host.events.events[1], L"BeforeNavigate2 " + home);
      break;
    case NewWindowHost::HandsOutABrowser:
      // Handed out, the other host's control loads the address and raises its own events, while
      // the first host logs nothing beyond NewWindow3.
      ASSERT_TRUE(PumpUntil([&] { return LoadedUrl(other.View()) == home; }));
      EXPECT_EQ(other.events.events.front(), L"BeforeNavigate2 " + home);
      EXPECT_EQ(host.events.events.size(), 1u);
      EXPECT_EQ(LoadedUrl(view), access);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, NewWindowTest,
                         ::testing::Values(NewWindowHost::Cancels, NewWindowHost::LetsThrough,
                                           NewWindowHost::HandsOutABrowser));

// As the system's control would in a window of its own, a new window's
// address that is not a web page goes to the shell when the host lets it
// through: a program's file: address starts the program.
TEST_F(TestBrowserTest, ANewWindowForAProgramItsHostLetsThroughStartsIt) {
  TempFolder folder;
  const std::wstring recorder = folder / L"launch_recorder.exe";
  ASSERT_TRUE(CopyFileW((ProgramFolder() + L"launch_recorder.exe").c_str(), recorder.c_str(), FALSE));
  std::wstring address = L"file:///" + recorder;
  for (wchar_t& c : address) {
    if (c == L'\\') c = L'/';
  }
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const HWND view = Load(host, L"/game/s/wdAccess/?uid=1");
  ASSERT_NE(view, nullptr);
  host.events.events.clear();
  ASSERT_TRUE(RunScriptInPage(view, L"window.open('" + address + L"');"));
  ASSERT_FALSE(host.events.events.empty());
  EXPECT_EQ(host.events.events.front(), L"NewWindow3 " + address);
  // The file the copied program leaves in its folder is the only evidence that the shell started
  // it.
  EXPECT_TRUE(PumpUntil([&] { return FileExists(folder / L"launch.txt"); }, 2000)) << "the program was not started";
  // The opening page itself is left as it was.
  EXPECT_EQ(LoadedUrl(view), PortalAddress(L"/game/s/wdAccess/?uid=1"));
}

// An <iframe> is announced to the host with a frame object of its own as
// the frame argument, as the system's control passes the frame's browser,
// and loaded once the page is complete.
TEST_F(TestBrowserTest, FramesAreAnnouncedWithAFrameObjectOfTheirOwn) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  ASSERT_NE(Load(host, L"/game/s/ad/?server=9"), nullptr);
  const std::wstring frame = L"BeforeNavigate2 " + PortalAddress(L"/game/play/?server=9&client=1");
  // The log keeps a sender for each navigation and completion event.
  std::vector<std::wstring> withSender;
  for (const std::wstring& event : host.events.events) {
    // TitleChange is the only logged event without a sender, so dropping those lines lines the
    // events up with senders index for index.
    if (event.rfind(L"TitleChange", 0) != 0) withSender.push_back(event);
  }
  ASSERT_EQ(withSender.size(), host.events.senders.size());
  int frames = 0;
  for (size_t i = 0; i < withSender.size(); ++i) {
    SCOPED_TRACE(WideToUtf8(withSender[i]));
    if (withSender[i] == frame) {
      ++frames;
      // The frame's announcement carries a frame object of its own: non-null and different from
      // the top control.
      EXPECT_NE(host.events.senders[i], nullptr);
      EXPECT_NE(host.events.senders[i], host.Control());
    } else {
      EXPECT_EQ(host.events.senders[i], host.Control());
    }
  }
  EXPECT_EQ(frames, 1);
  // The frame's page is fetched exactly once, after the outer page completed.
  EXPECT_TRUE(PumpUntil([] { return PortalRequestsStartingWith(L"/game/play/?server=9").size() == 1; }));
}

// A frame's script reaches the top window as in the system's control: the
// navigation it asks for names the top browser, not the frame; a frame a
// host refuses is not loaded.
TEST_F(TestBrowserTest, AFramesScriptNavigatesTheTopWindowAndOpensWindows) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  const std::wstring to = PortalAddress(L"/game/play/?server=4");
  const std::wstring frame = L"/game/s/adframe/?how=top&to=" + QueryValue(to);
  ASSERT_TRUE(host.Navigate(PortalAddress(L"/game/s/ad/?frame=" + QueryValue(frame))));
  ASSERT_EQ(WaitForLoadedPage(GetCurrentProcessId(), L"/game/play/?server=4"), host.View());
  const auto at = std::find(host.events.events.begin(), host.events.events.end(), L"BeforeNavigate2 " + to);
  ASSERT_NE(at, host.events.events.end());
  size_t sender = 0;
  // Counting the non-TitleChange events before the match gives that event's index in senders; the
  // bool adds as 0 or 1.
  for (auto i = host.events.events.begin(); i != at; ++i) sender += i->rfind(L"TitleChange", 0) != 0;
  EXPECT_EQ(host.events.senders.at(sender), host.Control());

  host.events.events.clear();
  const std::wstring opened = PortalAddress(L"/game/play/?server=5");
  const std::wstring opener = L"/game/s/adframe/?how=open&to=" + QueryValue(opened);
  // The frame's window.open still reaches the top host as NewWindow3, cancelled here so no window
  // opens.
  host.events.onEvent = [](const std::wstring& event, const std::wstring&, bool& cancel) {
    if (event == L"NewWindow3") cancel = true;
  };
  ASSERT_TRUE(host.Navigate(PortalAddress(L"/game/s/ad/?frame=" + QueryValue(opener))));
  ASSERT_TRUE(PumpUntil([&] { return AnyContains(host.events.events, L"NewWindow3 " + opened); }));

  // Refused by its host, a frame is not loaded and its script does not run.
  host.events.events.clear();
  // Refusing the frame's own navigation; after a further wait the frame's script must not have
  // sent the top window to its target.
  host.events.onEvent = [](const std::wstring& event, const std::wstring& url, bool& cancel) {
    if (event == L"BeforeNavigate2" && url.find(L"/game/s/adframe/") != std::wstring::npos) cancel = true;
  };
  ASSERT_TRUE(host.Navigate(PortalAddress(L"/game/s/ad/?server=8&frame=" + QueryValue(frame))));
  ASSERT_NE(WaitForLoadedPage(GetCurrentProcessId(), L"/game/s/ad/?server=8"), nullptr);
  PumpUntil([] { return false; }, 300);
  EXPECT_FALSE(AnyContains(host.events.events, L"BeforeNavigate2 " + to));
}

// A bridge target that tears its window's browser down when the page says so.
class ClosingTarget : public RecordingTarget {
 public:
  HostedBrowser* host = nullptr;
  void OnApiClose() override {
    RecordingTarget::OnApiClose();
    if (host) host->TearDown();
  }
};

class TearDownTest : public TestBrowserTest, public ::testing::WithParamInterface<const wchar_t*> {};

// The parameter names the event whose handler tears the host down, or "script", where the page's
// leave() triggers it through ClosingTarget.
TEST_P(TearDownTest, AHostTearingDownFromAHandlerEndsTheControlCleanly) {
  const std::wstring when = GetParam();
  ClosingTarget target;
  HostedBrowser host(&target);
  ASSERT_TRUE(host.Created());
  target.host = &host;
  bool tornDown = false;
  ComPtr<IHTMLDocument2> document;
  // The flag limits the tear-down to the first occurrence; the document is taken first so the page
  // can still be read once the control is gone.
  host.events.onEvent = [&](const std::wstring& event, const std::wstring&, bool&) {
    if (event == when && !tornDown) {
      tornDown = true;
      document = DocumentOf(host.Control());
      host.TearDown();
    }
  };

  if (when == L"script") {
    const HWND view = Load(host, L"/game/s/vipchat/?name=a");
    ASSERT_NE(view, nullptr);
    document = DocumentOf(host.Control());
    target.calls.clear();
    // The page's script closes its own window, and goes on to its end.
    EXPECT_TRUE(RunScriptInPage(view, L"leave(); document.title = 'after';"));
    EXPECT_EQ(target.calls, std::vector<std::wstring>{L"ApiClose()"});
    BSTR title = nullptr;
    ASSERT_EQ(document->get_title(&title), S_OK);
    EXPECT_STREQ(title, L"after");
    SysFreeString(title);
  } else {
    ASSERT_TRUE(host.Navigate(PortalAddress(L"/game/s/wdAccess/?uid=7")));
  }
  PumpUntil([] { return false; }, 30);

  // In the event cases the handler must have run; in the script case the tear-down came through
  // the target instead.
  EXPECT_TRUE(tornDown || when == std::wstring(L"script"));
  EXPECT_EQ(host.Control(), nullptr);
  EXPECT_TRUE(FindTestBrowserViews(GetCurrentProcessId()).empty());
  // After a tear-down at either completion the page's onload must not have run, so the span it
  // fills stays empty.
  if (when == std::wstring(L"DocumentComplete") || when == std::wstring(L"NavigateComplete2")) {
    // The access page's onload fills this span, with or without a bridge.
    ASSERT_TRUE(document);
    EXPECT_EQ(InnerTextById(document.Get(), L"client"), L"") << "window.onload ran after the tear-down";
  }
  // The control is gone for good: the next one starts from scratch.
  HostedBrowser next(&m_target);
  ASSERT_TRUE(next.Created());
  EXPECT_NE(Load(next, L"/game/play/?server=1"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moments, TearDownTest,
                         ::testing::Values(L"BeforeNavigate2", L"NavigateComplete2", L"TitleChange",
                                           L"DocumentComplete", L"script"));

// Nested registrations: the inner one ending changes nothing, and only the outermost one restores
// the server the class key named before.
TEST(TestBrowserRegistrationTest, TheSystemControlComesBackWhenTheOutermostRegistrationEnds) {
  const std::wstring before = ServerValue();
  {
    TestBrowserRegistration registration;
    ASSERT_TRUE(registration.Registered());
    {
      TestBrowserRegistration inner;
      EXPECT_TRUE(inner.Registered());
    }
    ComPtr<IUnknown> ours;
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&ours)), S_OK);
    // While registered, creating the browser class loads its code from testbrowser.dll.
    EXPECT_EQ(ModuleOf(ours.Get()), L"testbrowser.dll");
  }
  EXPECT_EQ(ServerValue(), before);
  ComPtr<IUnknown> system;
  ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&system)), S_OK);
  EXPECT_NE(ModuleOf(system.Get()), L"testbrowser.dll");
  EXPECT_FALSE(ModuleOf(system.Get()).empty());
}

TEST(TestBrowserRegistrationTest, ARunThatDiedRegisteredIsMendedByTheNextOne) {
  const std::wstring before = ServerValue();
  ASSERT_FALSE(before.empty());
  // What a run that died while registered leaves: the saved original, and a server that is not it.
  HKEY saved = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\QeTestBrowser\\SavedServer", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &saved, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(saved, L"Server", 0, REG_SZ, reinterpret_cast<const BYTE*>(before.c_str()),
                 static_cast<DWORD>((before.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(saved);
  const wchar_t leftover[] = L"C:\\gone\\testbrowser.dll";
  RegSetKeyValueW(HKEY_LOCAL_MACHINE,
                  L"Software\\Classes\\CLSID\\{8856F961-340A-11D0-A96B-00C04FD705A2}\\InprocServer32", nullptr, REG_SZ,
                  leftover, sizeof(leftover));
  ASSERT_EQ(ServerValue(), leftover);

  { TestBrowserRegistration registration; }

  // A registration's lifetime alone mends it: the saved server is written back and the saved key
  // is removed.
  EXPECT_EQ(ServerValue(), before);
  HKEY gone = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\QeTestBrowser\\SavedServer", 0, KEY_READ, &gone),
            ERROR_SUCCESS);
}
}  // namespace

// The journal is set only around the two tear-downs, so it records just the calls they make to the
// control.
TEST_F(TestBrowserTest, TheHostsTearDownStopsAndQuitsTheBrowserOnceAndNothingReachesTheWindowAfterwards) {
  HostedBrowser host(&m_target);
  ASSERT_TRUE(host.Created());
  ASSERT_NE(Load(host, L"/game/play/?server=2&client=1"), nullptr);
  TempFolder folder;
  const std::wstring journal = folder / L"journal.txt";
  SetEnvironmentVariableW(L"QE_TESTBROWSER_JOURNAL", journal.c_str());
  host.TearDown();
  host.TearDown();  // a second tear-down finds nothing left to stop
  SetEnvironmentVariableW(L"QE_TESTBROWSER_JOURNAL", nullptr);
  // Stop and Quit appear once each: the second tear-down finds nothing to stop.
  EXPECT_EQ(ReadFileBytes(journal), "Stop\nQuit\n");
  EXPECT_EQ(host.Control(), nullptr);
  EXPECT_EQ(host.Browser().Site(), nullptr);
  const size_t seen = host.events.events.size();
  // Messages still queued for the window deliver no further events once the host is torn down.
  PumpPending();
  EXPECT_EQ(host.events.events.size(), seen);
}
