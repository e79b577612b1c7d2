/*
 * Test harness that hosts the WebBrowser control in a visible popup STATIC window and records what
 * it reports. EventLog receives typed events from m_browser, stores each one as a "Name url"
 * string along with its sender, and passes it to an optional onEvent callback that may set cancel.
 * RawEventSink is also advised on DWebBrowserEvents2 and records every raw DISPID together with
 * its argument VARIANT types, so tests can check how the arguments were passed. The host is built
 * in the constructor, Control and View expose the control while the host lives, and TearDown ends
 * the hosting.
 */
#include "HostedBrowser.h"

#include <exdisp.h>
#include <exdispid.h>

#include "WebCtrlInterFace.h"

namespace {
// For a by-reference VARIANT argument, this gives the type inside it, so a test can see the
// VT_BSTR behind a by-reference URL. Any other argument gives VT_EMPTY.
VARTYPE InnerType(const VARIANT& value) {
  return value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal ? value.pvarVal->vt : static_cast<VARTYPE>(VT_EMPTY);
}
}  // namespace

void EventLog::OnTitleChange(UINT, const std::wstring& text) {
  events.push_back(L"TitleChange " + text);
  bool unused = false;
  if (onEvent) onEvent(L"TitleChange", text, unused);
}

void EventLog::OnBeforeNavigate2(UINT, IDispatch* disp, const std::wstring& url, long, const std::wstring&,
                                 const VARIANT*, const std::wstring&, bool& cancel) {
  events.push_back(L"BeforeNavigate2 " + url);
  senders.push_back(disp);
  // cancel is passed by reference straight into onEvent, so the callback decides whether the
  // navigation goes ahead.
  if (onEvent) onEvent(L"BeforeNavigate2", url, cancel);
}

void EventLog::OnNavigateComplete2(UINT, IDispatch* disp, const std::wstring& url) {
  events.push_back(L"NavigateComplete2 " + url);
  senders.push_back(disp);
  bool unused = false;
  if (onEvent) onEvent(L"NavigateComplete2", url, unused);
}

void EventLog::OnDocumentComplete(UINT, IDispatch* disp, const std::wstring& url) {
  events.push_back(L"DocumentComplete " + url);
  senders.push_back(disp);
  bool unused = false;
  if (onEvent) onEvent(L"DocumentComplete", url, unused);
}

void EventLog::OnWindowClosing(UINT, bool, bool& cancel) {
  events.push_back(L"WindowClosing");
  if (onEvent) onEvent(L"WindowClosing", L"", cancel);
}

void EventLog::OnNewWindow3(UINT, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& urlContext,
                            const std::wstring& url) {
  events.push_back(L"NewWindow3 " + url);
  newWindowFlags = flags;
  newWindowContext = urlContext;
  // When a test has set newWindowBrowser, it is handed out as the new window's browser with a
  // reference added for the caller; otherwise ppDisp is left as it came.
  if (ppDisp && newWindowBrowser) {
    newWindowBrowser->AddRef();
    *ppDisp = newWindowBrowser;
  }
  if (onEvent) onEvent(L"NewWindow3", url, cancel);
}

HRESULT RawEventSink::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG RawEventSink::Release() {
  const LONG count = InterlockedDecrement(&m_refs);
  if (count == 0) delete this;
  return count;
}

// With no type info, callers must work with DISPIDs alone, which is all the recording in Invoke
// needs.
HRESULT RawEventSink::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT RawEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  *info = nullptr;
  return E_NOTIMPL;
}

HRESULT RawEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  Call call{id, {}, {}};
  // rgvarg holds the arguments in reverse order, so walking from the last to the first records the
  // types in declared order: with cArgs 3, i runs 2, 1, 0.
  for (UINT i = params->cArgs; i-- > 0;) {
    call.types.push_back(params->rgvarg[i].vt);
    call.innerTypes.push_back(InnerType(params->rgvarg[i]));
  }
  calls.push_back(std::move(call));
  return S_OK;
}

// Returns the first recorded call with this id, or null; later calls with the same id are reached
// only through `calls`.
const RawEventSink::Call* RawEventSink::Find(DISPID id) const {
  for (const Call& call : calls) {
    if (call.id == id) return &call;
  }
  return nullptr;
}

HostedBrowser::HostedBrowser(IJSDispatch* target, const RECT& rect) : m_browser(target) {
  m_frame = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
  // The control fills the frame: the same size, with its origin at 0,0 of the frame's client area.
  const RECT client{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  if (!m_frame || !m_browser.Create(CLSID_WebBrowser, m_frame, client, 7, &events)) return;
  raw = new RawEventSink;
  m_browser.HostWindow().Advise(DIID_DWebBrowserEvents2, raw);
  raw->Release();  // the host keeps it until tear-down; the test reads it only while the host lives
  m_created = true;
}

HostedBrowser::~HostedBrowser() {
  TearDown();
  if (m_frame) DestroyWindow(m_frame);
}

// raw is nulled because the sink may be freed once the host drops its connection during tear-down.
void HostedBrowser::TearDown() {
  m_browser.TearDown();
  raw = nullptr;
}

// The returned pointer is borrowed: the local ComPtr has released its reference, so callers must
// not Release it or use it after TearDown.
IDispatch* HostedBrowser::Control() const {
  Microsoft::WRL::ComPtr<IUnknown> control = m_browser.HostWindow().GetControlUnknown();
  Microsoft::WRL::ComPtr<IDispatch> dispatch;
  if (!control || FAILED(control.As(&dispatch))) return nullptr;
  return dispatch.Get();  // the host keeps it alive
}

HWND HostedBrowser::View() const {
  Microsoft::WRL::ComPtr<IUnknown> control = m_browser.HostWindow().GetControlUnknown();
  Microsoft::WRL::ComPtr<IOleWindow> window;
  HWND view = nullptr;
  // Null when there is no control yet or it does not offer IOleWindow.
  if (control && SUCCEEDED(control.As(&window))) window->GetWindow(&view);
  return view;
}

bool HostedBrowser::Navigate(const std::wstring& url) { return SUCCEEDED(m_browser.Navigate(url)); }
