/*
 * Implements an embeddable web browser control as a COM object for tests. It answers IWebBrowser2
 * both early and late bound, embeds through the OLE object, in-place and persistence interfaces,
 * and raises DWebBrowserEvents2 through m_events. A navigation fires BeforeNavigate2, records a
 * Pending and posts a fetch message to the view window. OnViewFetch then has LoadPage fetch the
 * page, show it, fire the completion events, run scripts and onload, set the view text to the URL
 * and load iframes. Each navigation takes a new m_navigation id, and every step after an event or
 * script rechecks it, because handlers can re-enter. Pages left while a script runs are kept in
 * retired lists until the outermost script returns.
 */
#include "BrowserControl.h"

#include <exdisp.h>
#include <mshtmhst.h>
#include <olectl.h>
#include <shellapi.h>

#include "BrowserEventsOut.h"
#include "DispatchSupport.h"
#include "ErrorPage.h"
#include "FrameObject.h"
#include "Journal.h"
#include "Module.h"
#include "PageFetch.h"
#include "PageLayout.h"
#include "UrlParts.h"

using Microsoft::WRL::ComPtr;

namespace {
// DISPIDs of IWebBrowser2 that hosts call late-bound.
enum : DISPID {
  kDispGoBack = 100,
  kDispNavigate = 104,
  kDispRefresh2 = 105,
  kDispStop = 106,
  kDispDocument = 203,
  kDispLocationName = 210,
  kDispLocationUrl = 211,
  kDispBusy = 212,
  kDispQuit = 300,
  kDispNavigate2 = 500,
  kDispSilent = 551,
  kDispReadyState = DISPID_READYSTATE,
  kDispRefresh = DISPID_REFRESH,
};

// GetIDsOfNames resolves late-bound names only through this table via LookUpNames; a member
// missing here cannot be reached by name.
const DispName kBrowserNames[] = {
    {L"Navigate", kDispNavigate},         {L"Navigate2", kDispNavigate2},     {L"Refresh", kDispRefresh},
    {L"Refresh2", kDispRefresh2},         {L"Stop", kDispStop},               {L"Quit", kDispQuit},
    {L"Document", kDispDocument},         {L"LocationName", kDispLocationName}, {L"LocationURL", kDispLocationUrl},
    {L"Busy", kDispBusy},                 {L"ReadyState", kDispReadyState},   {L"Silent", kDispSilent},
};

// NewWindow3 flags (NWMF_*), as the system's control sets them for a new window a page asks for.
constexpr DWORD kNewWindowUserInited = 0x2;
// OpenWindow ORs these: a page's request always carries kNewWindowFirst, and kNewWindowUserInited
// is added only when it comes from a user's click, e.g. 0x4 | 0x2 = 0x6.
constexpr DWORD kNewWindowFirst = 0x4;

// A null BSTR becomes an empty string; the length comes from SysStringLen, so embedded null
// characters are kept.
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// A missing argument and one VariantText cannot read as text both give an empty string, so callers
// cannot tell them apart.
std::wstring OptionalText(const VARIANT* value) {
  if (!value) return {};
  return VariantText(*value).value_or(L"");
}

// Any value VariantChangeType can turn into a 32-bit integer is accepted, e.g. the string "2"
// gives 2; a missing or unconvertible value gives 0.
long OptionalNumber(const VARIANT* value) {
  if (!value) return 0;
  VARIANT number;
  VariantInit(&number);
  long result = 0;
  if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_I4))) result = number.lVal;
  return result;
}

// Only the text side is lowered, so the prefix must be passed in lower case: "JavaScript:x"
// matches L"javascript:". substr also handles text shorter than the prefix.
bool StartsWith(const std::wstring& text, std::wstring_view prefix) {
  return ToLower(text.substr(0, prefix.size())) == prefix;
}

// An exact, case-insensitive match: "ABOUT:BLANK" counts, "about:blank#top" does not.
bool IsBlank(const std::wstring& url) { return ToLower(url) == L"about:blank"; }
}  // namespace

// The ComPtr releases its hold on return, so the reference QueryInterface hands the caller is what
// keeps the object alive; if the interface is refused, none is handed out.
HRESULT CreateTestBrowserControl(REFIID riid, void** out) {
  ComPtr<IUnknown> control;
  control.Attach(static_cast<IWebBrowser2*>(new CTestBrowserControl));
  return control->QueryInterface(riid, out);
}

// The module stays locked while any control exists; the destructor unlocks it.
CTestBrowserControl::CTestBrowserControl() : m_events(this) { LockModule(); }

// m_closed is set first so that anything reached while the view and pages are torn down sees a
// closed control; frames go before the page they were loaded into.
CTestBrowserControl::~CTestBrowserControl() {
  m_closed = true;
  if (m_view) DestroyWindow(m_view);
  m_frames.clear();
  m_retiredFrames.clear();
  m_page.reset();
  m_retired.clear();
  UnlockModule();
}

// --- IUnknown and IDispatch ---

HRESULT CTestBrowserControl::QueryInterface(REFIID riid, void** out) {
  // out is nulled first so a refused interface leaves the caller with null.
  if (!out) return E_POINTER;
  *out = nullptr;
  // Every browser-level IID is served through IWebBrowser2; IOleWindow comes through
  // IOleInPlaceObject and IPersist through IPersistStreamInit, the interfaces that derive from
  // them.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser || riid == IID_IWebBrowserApp ||
      riid == IID_IWebBrowser2) {
    *out = static_cast<IWebBrowser2*>(this);
  } else if (riid == IID_IOleObject) {
    *out = static_cast<IOleObject*>(this);
  } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) {
    *out = static_cast<IOleInPlaceObject*>(this);
  } else if (riid == IID_IOleInPlaceActiveObject) {
    *out = static_cast<IOleInPlaceActiveObject*>(this);
  } else if (riid == IID_IPersist || riid == IID_IPersistStreamInit) {
    *out = static_cast<IPersistStreamInit*>(this);
  } else if (riid == IID_IConnectionPointContainer) {
    *out = static_cast<IConnectionPointContainer*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // Whatever interface pointer is returned, the one shared count m_refs is raised.
  AddRef();
  return S_OK;
}

ULONG CTestBrowserControl::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG CTestBrowserControl::Release() {
  // The result of the interlocked decrement is returned rather than m_refs, which is gone once the
  // object deletes itself.
  const LONG count = InterlockedDecrement(&m_refs);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// No type information is offered, so late-bound hosts must go through GetIDsOfNames.
HRESULT CTestBrowserControl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CTestBrowserControl::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CTestBrowserControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return LookUpNames(kBrowserNames, names, count, ids);
}

HRESULT CTestBrowserControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                    EXCEPINFO*, UINT*) {
  // Exceptions from reading arguments or from navigation become E_UNEXPECTED, so none crosses the
  // COM boundary.
  try {
    const DispArgs args(params);
    switch (id) {
      case kDispNavigate:
      case kDispNavigate2: {
        // Both navigate calls take their arguments in the early-bound order: URL, flags, target
        // frame, post data, headers.
        const std::optional<std::wstring> url = args.Text(0);
        // A missing or non-text URL is refused before any event fires.
        if (!url) return DISP_E_PARAMNOTFOUND;
        return StartNavigation(*url, OptionalNumber(args.At(1)), OptionalText(args.At(2)), args.At(3),
                               OptionalText(args.At(4)));
      }
      case kDispSilent:
        // A put accepts any value convertible to a number, nonzero meaning true; a get returns the
        // current flag.
        if (IsPut(flags)) {
          const VARIANT* value = args.At(0);
          return put_Silent(value && OptionalNumber(value) != 0 ? VARIANT_TRUE : VARIANT_FALSE);
        }
        return ReturnBool(result, m_silent);
      // Both refreshes ignore their arguments.
      case kDispRefresh:
      case kDispRefresh2:
        return Refresh();
      case kDispStop:
        return Stop();
      case kDispQuit:
        return Quit();
      case kDispDocument: {
        ComPtr<IDispatch> document;
        // With no page, the document is null and the host gets a null dispatch result.
        get_Document(&document);
        return ReturnDispatch(result, document.Get());
      }
      case kDispLocationName:
        // The title, or the URL when the page has no title, as get_LocationName gives it.
        return ReturnText(result, m_page ? (m_page->Title().empty() ? m_page->Url() : m_page->Title()) : L"");
      case kDispLocationUrl:
        return ReturnText(result, m_page ? m_page->Url() : L"");
      case kDispBusy:
        // Busy while a navigation waits for its fetch message (m_pending.id nonzero) or while a
        // fetch is running.
        return ReturnBool(result, m_pending.id != 0 || m_fetching);
      case kDispReadyState: {
        READYSTATE state = READYSTATE_UNINITIALIZED;
        get_ReadyState(&state);
        return ReturnNumber(result, state);
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// --- IWebBrowser2 ---

HRESULT CTestBrowserControl::Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                                      VARIANT* headers) {
  // A null URL is refused before BeforeNavigate2 fires.
  if (!url) return E_INVALIDARG;
  try {
    return StartNavigation(TextOf(url), OptionalNumber(flags), OptionalText(targetFrame), postData,
                           OptionalText(headers));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT CTestBrowserControl::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                                       VARIANT* headers) {
  // Any VARIANT that VariantText can read as text serves as the URL; anything else gives
  // E_INVALIDARG.
  const std::optional<std::wstring> text = url ? VariantText(*url) : std::nullopt;
  if (!text) return E_INVALIDARG;
  try {
    return StartNavigation(*text, OptionalNumber(flags), OptionalText(targetFrame), postData, OptionalText(headers));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Like the system's control, a refresh loads the page again without
// BeforeNavigate2, NavigateComplete2 or DocumentComplete.
HRESULT CTestBrowserControl::Refresh() {
  // With no page, or after Close, a refresh does nothing and still reports success.
  if (m_closed || !m_page) return S_OK;
  try {
    Journal(L"Refresh " + m_page->Url());
    // A new id makes any load still under way stale; refresh=true tells LoadPage to skip
    // NavigateComplete2 and DocumentComplete.
    m_pending = Pending{++m_navigation, m_page->Url(), true};
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // The view text is cleared so a test waiting for the URL there cannot mistake the old page for
  // the reloaded one.
  SetViewText(L"");
  PostFetch();
  return S_OK;
}

HRESULT CTestBrowserControl::Refresh2(VARIANT*) { return Refresh(); }

HRESULT CTestBrowserControl::Stop() {
  Journal(L"Stop");
  // A running LoadPage sees the id change and stops at its next check; the cleared m_pending makes
  // an already posted fetch message find nothing.
  ++m_navigation;  // what was under way ends here
  m_pending = Pending{};
  // The view text goes back to the shown page's URL, so a waiting test sees the control settled.
  if (m_page) SetViewText(m_page->Url());
  return S_OK;
}

// An embedded control has no application to quit; the call is noted only.
HRESULT CTestBrowserControl::Quit() {
  Journal(L"Quit");
  return S_OK;
}

HRESULT CTestBrowserControl::get_Application(IDispatch** application) {
  if (!application) return E_POINTER;
  *application = Self();
  AddRef();
  return S_OK;
}

HRESULT CTestBrowserControl::get_Document(IDispatch** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  // No page means a null document with S_OK, not an error.
  if (!m_page) return S_OK;
  *document = static_cast<IHTMLDocument2*>(m_page->Document());
  (*document)->AddRef();
  return S_OK;
}

HRESULT CTestBrowserControl::get_LocationName(BSTR* name) {
  if (!name) return E_POINTER;
  *name = MakeBstr(m_page ? (m_page->Title().empty() ? m_page->Url() : m_page->Title()) : L"");
  return S_OK;
}

HRESULT CTestBrowserControl::get_LocationURL(BSTR* url) {
  if (!url) return E_POINTER;
  *url = MakeBstr(m_page ? m_page->Url() : L"");
  return S_OK;
}

HRESULT CTestBrowserControl::get_Busy(VARIANT_BOOL* busy) {
  if (!busy) return E_POINTER;
  *busy = m_pending.id != 0 || m_fetching ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CTestBrowserControl::get_ReadyState(READYSTATE* state) {
  if (!state) return E_POINTER;
  *state = m_pending.id != 0 || m_fetching ? READYSTATE_LOADING
           : m_page                        ? READYSTATE_COMPLETE
                                           : READYSTATE_UNINITIALIZED;
  return S_OK;
}

HRESULT CTestBrowserControl::get_Silent(VARIANT_BOOL* silent) {
  if (!silent) return E_POINTER;
  *silent = m_silent ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Script errors never show a dialog here; the flag is kept for hosts that read it back.
HRESULT CTestBrowserControl::put_Silent(VARIANT_BOOL silent) {
  m_silent = silent != VARIANT_FALSE;
  return S_OK;
}

// The optical zoom, as the system's control takes it: a percentage of 10
// to 1000 for the page shown, refused while there is none.
HRESULT CTestBrowserControl::ExecWB(OLECMDID command, OLECMDEXECOPT, VARIANT* in, VARIANT* out) {
  // A value outside 10 to 1000 is refused without a change, e.g. 5 gives E_INVALIDARG; a non-VT_I4
  // input only reads the zoom back.
  if (command != OLECMDID_OPTICAL_ZOOM) return OLECMDERR_E_NOTSUPPORTED;
  if (!m_page) return OLECMDERR_E_DISABLED;
  if (in && in->vt == VT_I4) {
    if (in->lVal < 10 || in->lVal > 1000) return E_INVALIDARG;
    SetZoom(in->lVal);
  }
  if (out) {
    // out is cleared first so whatever it held is freed before it takes the zoom.
    VariantClear(out);
    out->vt = VT_I4;
    out->lVal = m_zoom;
  }
  return S_OK;
}

void CTestBrowserControl::SetZoom(int percent) {
  // The value is also put on the view window as a property when there is a view; ShowPage sets it
  // back to 100 for every new page.
  m_zoom = percent;
  if (m_view) SetPropW(m_view, kOpticalZoomProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(percent)));
}

// --- navigation ---

HRESULT CTestBrowserControl::StartNavigation(const std::wstring& url, long flags, const std::wstring& targetFrame,
                                             const VARIANT* postData, const std::wstring& headers) {
  if (m_closed) return E_UNEXPECTED;
  // The hold keeps the control alive across event handlers, which may drop the host's last
  // reference.
  ComPtr<IUnknown> hold(Self());
  // The id is taken before the event so a navigation started inside a handler raises m_navigation,
  // and this one is then dropped at the check below.
  const unsigned id = ++m_navigation;  // a navigation a handler starts replaces this one
  Journal(L"BeforeNavigate2 " + url);
  const bool cancel = FireBeforeNavigate2(m_events, Self(), url, flags, targetFrame, postData, headers);
  // A cancel, a Close from a handler or a newer navigation each end this one quietly with S_OK.
  if (cancel || m_closed || id != m_navigation) return S_OK;
  // Only URLs that IsHttpUrl accepts and about:blank get a page loaded.
  if (!IsHttpUrl(url) && !IsBlank(url)) {
    // No page behind it (e.g. a client's own scheme): the navigation just ends.
    return S_OK;
  }
  m_pending = Pending{id, url, false};
  SetViewText(L"");
  // Loading happens later from the view's message loop, not inside this call, so the caller
  // returns before any completion event.
  PostFetch();
  return S_OK;
}

void CTestBrowserControl::PostFetch() {
  // Without a view the fetch waits for activation.
  if (m_view && m_pending.id != 0) PostMessageW(m_view, kFetchMessage, m_pending.id, 0);
}

bool CTestBrowserControl::StillCurrent(unsigned id, const CPage* page) const {
  // All three must hold: the control is open, no newer navigation has begun and the page shown is
  // still the one this work started with.
  return !m_closed && id == m_navigation && m_page.get() == page;
}

void CTestBrowserControl::OnViewFetch(WPARAM navigation) {
  // Messages for a stopped or replaced navigation, or a second post for one already taken, find no
  // matching m_pending and are dropped.
  if (m_closed || m_pending.id == 0 || m_pending.id != navigation) return;
  ComPtr<IUnknown> hold(Self());
  // m_pending is emptied before loading so a navigation a handler starts during LoadPage can
  // record its own without being overwritten.
  const Pending pending = std::move(m_pending);
  m_pending = Pending{};
  LoadPage(pending);
}

void CTestBrowserControl::LoadPage(const Pending& pending) {
  std::wstring url = pending.url;
  std::wstring html;
  // about:blank is shown with empty HTML and no fetch.
  if (!IsBlank(url)) {
    // m_fetching keeps Busy and ReadyState at loading while m_pending is already empty.
    m_fetching = true;
    const FetchedPage fetched = FetchPage(url);
    m_fetching = false;
    // The id check drops the result if Stop, Close or a newer navigation came while fetching.
    if (m_closed || pending.id != m_navigation) return;
    // Success needs a reached server and a status below 400; a 404, for instance, takes the error
    // path.
    if (fetched.reached && fetched.status < 400) {
      html = fetched.body;
    } else {
      Journal(L"NavigateError " + url);
      const bool cancel = FireNavigateError(m_events, Self(), url, static_cast<long>(fetched.status));
      if (cancel || m_closed || pending.id != m_navigation) return;
      // The error page is a navigation of its own to the library's page,
      // which the host may refuse: the view is then left blank.
      const std::wstring errorUrl = ErrorPageUrl(url, fetched.status);
      Journal(L"BeforeNavigate2 " + errorUrl);
      // The error page is announced with no flags, frame, post data or headers; a cancel from the
      // host is taken as a refusal.
      const bool refused = FireBeforeNavigate2(m_events, Self(), errorUrl, 0, L"", nullptr, L"");
      if (m_closed || pending.id != m_navigation) return;
      html = refused ? L"" : ErrorPageHtml(url, fetched.status, fetched.error);
      // A refused error page leaves an empty page at about:blank; otherwise the error page's own
      // URL is shown.
      url = refused ? L"about:blank" : errorUrl;
    }
  }

  // ShowPage retires the previous page, so page points at the new one from here on.
  ShowPage(std::make_unique<CPage>(this, url, html));
  CPage* page = m_page.get();
  // A refresh skips NavigateComplete2 here and DocumentComplete below, but still fires
  // TitleChange.
  if (!pending.refresh) {
    Journal(L"NavigateComplete2 " + url);
    FireNavigateComplete2(m_events, Self(), url);
    if (!StillCurrent(pending.id, page)) return;
  }
  const std::wstring title = page->Title();
  // An empty title is reported as the URL.
  Journal(L"TitleChange " + (title.empty() ? url : title));
  FireTitleChange(m_events, title.empty() ? url : title);
  if (!StillCurrent(pending.id, page)) return;
  // Iframes are announced before page scripts run, so their BeforeNavigate2 events precede
  // DocumentComplete; loading them waits until after onload.
  const std::vector<AnnouncedFrame> frames = AnnounceFrames(pending.id, page);
  if (!StillCurrent(pending.id, page)) return;

  // Script runs inside InScript, so a page retired meanwhile is not freed under the running
  // script.
  InScript([&] { page->RunScripts(); });
  if (!StillCurrent(pending.id, page)) return;
  if (!pending.refresh) {
    Journal(L"DocumentComplete " + url);
    FireDocumentComplete(m_events, Self(), url);
    if (!StillCurrent(pending.id, page)) return;
  }
  InScript([&] { page->RunOnLoad(); });
  if (!StillCurrent(pending.id, page)) return;
  SetViewText(url);  // what tests wait for: the page is complete and its onload has run
  // Frames load only after the view text is set, so a test waiting for the URL may see the page
  // before its frames have loaded.
  LoadFrames(pending.id, page, frames);
}

// Sub-frames are announced as the system's control does, each with a frame
// object of its own as the frame argument; those the host lets through are
// loaded once the page is complete.
std::vector<CTestBrowserControl::AnnouncedFrame> CTestBrowserControl::AnnounceFrames(unsigned id,
                                                                                     const CPage* page) {
  // Iframes without a src, or with an empty one, are skipped; each src is resolved against the
  // page's URL.
  std::vector<AnnouncedFrame> announced;
  for (const HtmlNodePtr& frame : ElementsByTag(page->Document()->Root(), L"iframe")) {
    const std::optional<std::wstring> src = frame->Attribute(L"src");
    if (!src || src->empty()) continue;
    const std::wstring url = ResolveUrl(page->Url(), *src);
    ComPtr<IDispatch> frameObject;
    // Each iframe gets a fresh frame object, passed to BeforeNavigate2 as the frame argument and
    // kept for the load.
    frameObject.Attach(NewFrameObject());
    Journal(L"BeforeNavigate2 (frame) " + url);
    const bool cancel = FireBeforeNavigate2(m_events, frameObject.Get(), url, 0,
                                            frame->Attribute(L"name").value_or(L""), nullptr, L"");
    // If a handler replaced the page, stopped the navigation or closed the control, no frame is
    // loaded at all.
    if (!StillCurrent(id, page)) return {};
    // A frame the host let through is queued only when IsHttpUrl accepts its URL; an about:blank
    // iframe is announced but not loaded.
    if (!cancel && IsHttpUrl(url)) announced.push_back({url, frameObject});
  }
  return announced;
}

// A frame's page runs its scripts and onload; frames of frames are not loaded.
void CTestBrowserControl::LoadFrames(unsigned id, const CPage* page, const std::vector<AnnouncedFrame>& frames) {
  // Frames are fetched one after another, synchronously; a failed fetch skips only that frame.
  for (const AnnouncedFrame& announced : frames) {
    if (!StillCurrent(id, page)) return;
    m_fetching = true;
    const FetchedPage fetched = FetchPage(announced.url);
    m_fetching = false;
    if (!StillCurrent(id, page)) return;
    if (!fetched.reached || fetched.status >= 400) continue;
    auto owned = std::make_unique<CFramePage>(this, announced.frameObject);
    CFramePage* frame = owned.get();
    // The frame's page is built against the parent page's window.
    CPage* framePage = frame->Load(announced.url, fetched.body, page->Window());
    // The frame joins m_frames before its scripts run so IsLiveFrame recognizes it while they do.
    m_frames.push_back(std::move(owned));
    Journal(L"FrameLoaded " + announced.url);
    InScript([&] { framePage->RunScripts(); });
    // A script that closed or replaced the frame's parent page retires the frame, and then its
    // onload is not run.
    if (!StillCurrent(id, page) || !IsLiveFrame(frame)) return;
    InScript([&] { framePage->RunOnLoad(); });
  }
}

bool CTestBrowserControl::IsLiveFrame(const CFramePage* frame) const {
  // Pointers are only compared, so a frame already moved to m_retiredFrames simply reads as not
  // live.
  for (const auto& live : m_frames) {
    if (live.get() == frame) return true;
  }
  return false;
}

void CTestBrowserControl::NavigateFrame(CFramePage* frame, const std::wstring& url) {
  // Only BeforeNavigate2 fires, with the frame's own object; the host's answer is not used and no
  // fetch follows.
  if (m_closed || !IsLiveFrame(frame)) return;
  ComPtr<IUnknown> hold(Self());
  ComPtr<IDispatch> frameObject(frame->FrameObject());
  Journal(L"BeforeNavigate2 (frame) " + url);
  FireBeforeNavigate2(m_events, frameObject.Get(), url, 0, L"", nullptr, L"");
}

void CTestBrowserControl::ShowPage(std::unique_ptr<CPage> page) {
  RetirePage();
  // Hit boxes are cleared because they hold nodes of the old page.
  m_page = std::move(page);
  m_hitBoxes.clear();
  SetZoom(100);
  // Repaint without erasing; the next paint rebuilds the hit boxes.
  if (m_view) InvalidateRect(m_view, nullptr, FALSE);
}

void CTestBrowserControl::RetirePage() {
  // Pages and frames are closed and moved to retired lists instead of being destroyed, since a
  // script of theirs may still be on the stack.
  for (auto& frame : m_frames) {
    frame->Close();
    m_retiredFrames.push_back(std::move(frame));
  }
  m_frames.clear();
  if (m_page) {
    m_page->Close();
    m_retired.push_back(std::move(m_page));
  }
  // With no script running, the retired ones are freed at once.
  if (m_scriptDepth == 0) {
    m_retiredFrames.clear();
    m_retired.clear();
  }
}

template <typename Call>
void CTestBrowserControl::InScript(Call call) {
  // The hold and depth counter allow nesting: only the outermost call frees retired pages.
  ComPtr<IUnknown> hold(Self());
  ++m_scriptDepth;
  // An exception from a script is swallowed so the loading sequence or handler that ran it carries
  // on.
  try {
    call();
  } catch (...) {
  }
  if (--m_scriptDepth == 0) {  // pages left meanwhile: their script has ended now
    m_retiredFrames.clear();
    m_retired.clear();
  }
}

void CTestBrowserControl::SetViewText(const std::wstring& text) {
  // The view's window text is the signal tests read: empty while loading, the URL once complete.
  if (m_view) SetWindowTextW(m_view, text.c_str());
}

// --- what a page asks for ---

void CTestBrowserControl::NavigateFromPage(const std::wstring& url) { StartNavigation(url, 0, L"", nullptr, L""); }

// m_byUser is set by FollowClick for the span of a click, so a window a user's click opens is
// reported as user-initiated.
void CTestBrowserControl::OpenFromPage(const std::wstring& url) { OpenWindow(url, m_byUser); }

void CTestBrowserControl::CloseFromPage() {
  // Only WindowClosing is raised; whether anything closes is up to the host.
  if (m_closed) return;
  ComPtr<IUnknown> hold(Self());
  Journal(L"WindowClosing");
  FireWindowClosing(m_events, false);
}

ComPtr<IDispatch> CTestBrowserControl::External() {
  ComPtr<IDocHostUIHandler> handler;
  ComPtr<IDispatch> external;
  // Asked each time: the host may put another site under the control.
  if (m_clientSite && SUCCEEDED(m_clientSite.As(&handler)) && handler) {
    // A failing GetExternal also yields null rather than whatever it wrote.
    if (FAILED(handler->GetExternal(&external))) external.Reset();
  }
  return external;
}

bool CTestBrowserControl::ClickElement(const HtmlNodePtr& node) { return Click(node, m_byUser); }

void CTestBrowserControl::PageChanged() {
  if (m_view) InvalidateRect(m_view, nullptr, FALSE);
}

UINT_PTR CTestBrowserControl::StartTimer(UINT milliseconds) {
  // 0 means no timer: no view, a closed control or a failing SetTimer.
  if (!m_view || m_closed) return 0;
  // Ids come from a counter, so each timer gets a fresh nonzero id on the view window.
  const UINT_PTR timer = ++m_nextTimer;
  return SetTimer(m_view, timer, milliseconds, nullptr) ? timer : 0;
}

void CTestBrowserControl::StopTimer(UINT_PTR timer) {
  if (m_view) KillTimer(m_view, timer);
}

void CTestBrowserControl::OnViewTimer(UINT_PTR timer) {
  // Timer callbacks run on the currently shown page, and a repaint follows.
  if (m_closed || !m_page) return;
  CPage* page = m_page.get();
  InScript([&] { page->RunTimer(timer); });
  PageChanged();
}

void CTestBrowserControl::OnViewKey(WPARAM key) {
  if (m_closed || !m_page) return;
  CPage* page = m_page.get();
  // The shift state is read when the key message is handled.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  Journal(L"KeyDown " + std::to_wstring(key) + (shift ? L" shift" : L""));
  InScript([&] { page->RunKeyDown(static_cast<long>(key), shift); });
}

void CTestBrowserControl::OpenWindow(const std::wstring& url, bool byUser, const std::wstring* opener) {
  if (m_closed) return;
  ComPtr<IUnknown> hold(Self());
  // The opener is the clicked page's URL when FollowClick gives one (it may be a frame), else the
  // shown page's URL.
  const std::wstring context = opener ? *opener : m_page ? m_page->Url() : L"";
  Journal(L"NewWindow3 " + url);
  NewWindowAnswer answer =
      FireNewWindow3(m_events, kNewWindowFirst | (byUser ? kNewWindowUserInited : 0), context, url);
  // The host may cancel, supply a browser for the new window, or do neither.
  if (answer.cancel || m_closed) return;
  if (answer.browser) {
    // The host made a browser for the new window: the page goes there.
    ComPtr<IWebBrowser2> browser;
    // A supplied object that is not an IWebBrowser2 gets nothing; otherwise the URL goes to its
    // Navigate2, whose result is not checked.
    if (SUCCEEDED(answer.browser.As(&browser))) {
      VARIANT target;
      VariantInit(&target);
      target.vt = VT_BSTR;
      target.bstrVal = MakeBstr(url);
      browser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
      VariantClear(&target);
    }
    return;
  }
  if (!IsHttpUrl(url) && !IsBlank(url)) {
    // The system's control opens such an address in a new window of its
    // own, which hands it to whatever program the system has for it.
    Journal(L"NewWindowShell " + url);
    ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return;
  }
  // No window of its own to open: this control takes the page.
  StartNavigation(url, 0, L"", nullptr, L"");
}

bool CTestBrowserControl::Click(const HtmlNodePtr& node, bool byUser) {
  // Clicks on the main page go through FollowClick with no frame.
  return FollowClick(m_page.get(), nullptr, node, byUser);
}

bool CTestBrowserControl::FollowClick(CPage* page, CFramePage* frame, const HtmlNodePtr& node, bool byUser) {
  // Returns false only when closed or given no page or node; once the handler has run it returns
  // true whether or not a link was followed.
  if (m_closed || !page || !node) return false;
  ComPtr<IUnknown> hold(Self());
  const bool wasByUser = m_byUser;
  // The previous value is saved and restored so a click nested in another's handler leaves the
  // outer click's value intact.
  m_byUser = byUser;
  bool follow = true;
  InScript([&] { follow = page->RunClickHandler(node); });
  // The handler may have replaced the page or retired the frame; a link is not followed from a
  // page no longer shown.
  const bool stillThere = frame ? IsLiveFrame(frame) : m_page.get() == page;
  if (follow && stillThere && !m_closed) {
    const HtmlNode* link = node.get();
    while (link && !(link->IsElement(L"a") && link->Attribute(L"href"))) link = link->parent;
    if (link) {
      const std::wstring href = *link->Attribute(L"href");
      const std::wstring target = ToLower(link->Attribute(L"target").value_or(L""));
      const std::wstring url = ResolveUrl(page->Url(), href);
      // An empty target or _self stays in the clicked frame or page; _top and _parent go to the
      // main page; any other name, e.g. _blank, opens a window.
      const bool self = target.empty() || target == L"_self";
      const bool top = target == L"_top" || target == L"_parent";
      if (StartsWith(href, L"javascript:")) {
        // The text after the 11 characters of "javascript:" runs as script in the clicked page
        // instead of navigating.
        InScript([&] { page->RunScript(href.substr(11)); });
      } else if (frame && self) {
        NavigateFrame(frame, url);
      } else if (self || top) {
        StartNavigation(url, 0, L"", nullptr, L"");
      } else {
        const std::wstring opener = page->Url();
        OpenWindow(url, byUser, &opener);
      }
    }
  }
  m_byUser = wasByUser;
  return true;
}

// --- the view ---

void CTestBrowserControl::OnViewPaint(HDC dc, const RECT& client) {
  if (!m_page) {
    // With no page, an empty view is painted and the hit boxes are rebuilt from it.
    m_hitBoxes = PaintPage(dc, client, L"", L"", {});
    return;
  }
  // Hit boxes are replaced on every paint from the layout of the document's body, so clicks follow
  // what was last drawn.
  m_hitBoxes = PaintPage(dc, client, m_page->Title(), m_page->Url(), LayOutPage(BodyOf(m_page->Document()->Root())));
}

bool CTestBrowserControl::OnViewCopyData(ULONG_PTR kind, const std::wstring& text) {
  if (m_closed || !m_page) return false;
  ComPtr<IUnknown> hold(Self());
  // A run-script request returns whether the script ran and repaints afterwards.
  if (kind == kCopyRunScript) {
    CPage* page = m_page.get();
    bool ran = false;
    InScript([&] { ran = page->RunScript(text); });
    PageChanged();
    return ran;
  }
  if (kind == kCopyClick) {
    // A click request looks its target up by the given text and clicks it as a user; unknown kinds
    // return false.
    const HtmlNodePtr target = ClickTarget(m_page->Document()->Root(), text);
    return target && Click(target, true);
  }
  return false;
}

void CTestBrowserControl::OnViewClick(POINT at) {
  // The first box containing the point wins.
  for (const HitBox& box : m_hitBoxes) {
    if (PtInRect(&box.rect, at)) {
      const HtmlNodePtr node = box.node;  // the boxes go when the page changes
      Click(node, true);
      return;
    }
  }
}

void CTestBrowserControl::OnViewDestroyed() {
  // Called as the view window goes, so later calls find no view and no stale hit boxes.
  m_view = nullptr;
  m_hitBoxes.clear();
}

// --- IOleObject ---

HRESULT CTestBrowserControl::SetClientSite(IOleClientSite* site) {
  // A null site is allowed and clears the stored one.
  m_clientSite = site;
  return S_OK;
}

HRESULT CTestBrowserControl::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = m_clientSite.Get();
  if (*site) (*site)->AddRef();
  return S_OK;
}

HRESULT CTestBrowserControl::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

HRESULT CTestBrowserControl::Close(DWORD) {
  // A second Close does nothing.
  if (m_closed) return S_OK;
  ComPtr<IUnknown> hold(Self());
  // The view is taken down and the site told first, before the control is marked closed.
  InPlaceDeactivate();
  m_closed = true;
  // Raising the id makes any load in progress stop at its next check; the pending fetch is dropped
  // and the page retired.
  ++m_navigation;
  m_pending = Pending{};
  RetirePage();
  // Sinks are disconnected and the site released last, so no event reaches the host after Close.
  m_events.DisconnectAll();
  m_clientSite.Reset();
  return S_OK;
}

HRESULT CTestBrowserControl::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

HRESULT CTestBrowserControl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT CTestBrowserControl::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

HRESULT CTestBrowserControl::GetClipboardData(DWORD, IDataObject** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

HRESULT CTestBrowserControl::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND parent, LPCRECT rect) {
  if (m_closed) return E_UNEXPECTED;
  // Hide only hides the view; the control stays active.
  if (verb == OLEIVERB_HIDE) {
    if (m_view) ShowWindow(m_view, SW_HIDE);
    return S_OK;
  }
  if (verb != OLEIVERB_PRIMARY && verb != OLEIVERB_SHOW && verb != OLEIVERB_INPLACEACTIVATE &&
      verb != OLEIVERB_UIACTIVATE) {
    return OLEOBJ_S_INVALIDVERB;
  }
  // An already active control is only shown and, when a rectangle is given, moved.
  if (m_view) {
    ShowWindow(m_view, SW_SHOW);
    if (rect) SetObjectRects(rect, rect);
    return S_OK;
  }
  ComPtr<IOleInPlaceSite> site;
  // The site comes from the active site, else the stored client site; the parent from the
  // argument, else the site's window.
  IOleClientSite* from = activeSite ? activeSite : m_clientSite.Get();
  if (from) from->QueryInterface(IID_PPV_ARGS(&site));
  HWND parentWindow = parent;
  if (!parentWindow && site) site->GetWindow(&parentWindow);
  RECT position{0, 0, 0, 0};
  // Without a rectangle the parent's client area is used, e.g. an 800x600 parent gives {0, 0, 800,
  // 600}.
  if (rect) {
    position = *rect;
  } else if (parentWindow) {
    GetClientRect(parentWindow, &position);
  }
  if (site) {
    // A site that refuses activation gets E_FAIL before any window is made.
    if (site->CanInPlaceActivate() != S_OK) return E_FAIL;
    site->OnInPlaceActivate();
  }
  m_view = CreateView(parentWindow, position, this);
  if (!m_view) {
    // A failed view creation undoes the site's OnInPlaceActivate.
    if (site) site->OnInPlaceDeactivate();
    return E_FAIL;
  }
  m_inPlaceSite = site;
  PostFetch();  // a navigation asked for before activation
  return S_OK;
}

HRESULT CTestBrowserControl::EnumVerbs(IEnumOLEVERB** verbs) {
  if (verbs) *verbs = nullptr;
  return E_NOTIMPL;
}

HRESULT CTestBrowserControl::Update() { return S_OK; }
HRESULT CTestBrowserControl::IsUpToDate() { return S_OK; }

HRESULT CTestBrowserControl::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_WebBrowser;
  return S_OK;
}

HRESULT CTestBrowserControl::GetUserType(DWORD, LPOLESTR* type) {
  if (type) *type = nullptr;
  return OLE_S_USEREG;
}

HRESULT CTestBrowserControl::SetExtent(DWORD, SIZEL* size) {
  if (!size) return E_POINTER;
  m_extent = *size;
  return S_OK;
}

HRESULT CTestBrowserControl::GetExtent(DWORD, SIZEL* size) {
  if (!size) return E_POINTER;
  *size = m_extent;
  return S_OK;
}

HRESULT CTestBrowserControl::Advise(IAdviseSink*, DWORD* connection) {
  if (connection) *connection = 0;
  return E_NOTIMPL;
}

HRESULT CTestBrowserControl::Unadvise(DWORD) { return E_NOTIMPL; }

HRESULT CTestBrowserControl::EnumAdvise(IEnumSTATDATA** advise) {
  if (advise) *advise = nullptr;
  return E_NOTIMPL;
}

HRESULT CTestBrowserControl::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
            OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
  return S_OK;
}

HRESULT CTestBrowserControl::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

// --- in-place object ---

HRESULT CTestBrowserControl::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = m_view;
  // Before activation there is no window and E_FAIL is returned.
  return m_view ? S_OK : E_FAIL;
}

HRESULT CTestBrowserControl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT CTestBrowserControl::InPlaceDeactivate() {
  ComPtr<IUnknown> hold(Self());
  if (m_view) DestroyWindow(m_view);  // clears m_view on its way out
  m_view = nullptr;
  // The site is moved out before it is told, so a re-entrant call finds none and it is not
  // notified twice.
  ComPtr<IOleInPlaceSite> site = std::move(m_inPlaceSite);
  if (site) site->OnInPlaceDeactivate();
  return S_OK;
}

HRESULT CTestBrowserControl::UIDeactivate() { return S_OK; }

// The clip rectangle is ignored; width and height come from the position, e.g. left 10 and right
// 110 give 100.
HRESULT CTestBrowserControl::SetObjectRects(LPCRECT position, LPCRECT) {
  if (!position) return E_POINTER;
  if (m_view) {
    MoveWindow(m_view, position->left, position->top, position->right - position->left,
               position->bottom - position->top, TRUE);
  }
  return S_OK;
}

HRESULT CTestBrowserControl::ReactivateAndUndo() { return E_NOTIMPL; }

// The page takes no keys of its own: everything goes on to ordinary dispatch.
HRESULT CTestBrowserControl::TranslateAccelerator(LPMSG) { return S_FALSE; }
HRESULT CTestBrowserControl::OnFrameWindowActivate(BOOL) { return S_OK; }
HRESULT CTestBrowserControl::OnDocWindowActivate(BOOL) { return S_OK; }
HRESULT CTestBrowserControl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
HRESULT CTestBrowserControl::EnableModeless(BOOL) { return S_OK; }

// --- IPersistStreamInit ---

HRESULT CTestBrowserControl::GetClassID(CLSID* clsid) { return GetUserClassID(clsid); }
// Nothing is ever saved, so the control never reports changes.
HRESULT CTestBrowserControl::IsDirty() { return S_FALSE; }
HRESULT CTestBrowserControl::Load(LPSTREAM) { return E_NOTIMPL; }
HRESULT CTestBrowserControl::Save(LPSTREAM, BOOL) { return E_NOTIMPL; }

HRESULT CTestBrowserControl::GetSizeMax(ULARGE_INTEGER* size) {
  if (size) size->QuadPart = 0;
  return E_NOTIMPL;
}

HRESULT CTestBrowserControl::InitNew() { return S_OK; }

// --- IConnectionPointContainer ---

HRESULT CTestBrowserControl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT CTestBrowserControl::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  // Only DWebBrowserEvents2 is offered; the connection point is the member m_events, handed out
  // with an AddRef of its own.
  if (riid != DIID_DWebBrowserEvents2) return CONNECT_E_NOCONNECTION;
  *point = &m_events;
  m_events.AddRef();
  return S_OK;
}
