/*
 * Wraps one hosted browser control. The constructor makes the client site, and the script bridge
 * when a target is given. Create makes the control's window, puts that site under it and takes its
 * IWebBrowser2, and TearDown undoes these in a fixed order. Most other members forward to the
 * browser interface or the control's window and do nothing, or answer empty or with a failure
 * code, when that is missing.
 */
#include "BrowserHost.h"

#include <utility>

#include "JSDispatch.h"
#include "PageEngineSetup.h"
#include "PageZoom.h"
#include "SystemBrowser.h"
#include "WebCtrlInterFace.h"

using Microsoft::WRL::ComPtr;

CBrowserHost::CBrowserHost(IJSDispatch* scriptTarget) {
  m_pSite = new CWebCtrlInterFace;
  if (scriptTarget) {
    // The bridge's callbacks capture this, so each call reads the host's current page and guest,
    // including a guest set later by SetScriptGuest.
    m_pSite->SetExternal(
        new CJSDispatch(scriptTarget, [this] { return LocationUrl(); }, [this] { return m_guest; }));
  }
  m_pSite->AddRef();
}

CBrowserHost::~CBrowserHost() { TearDown(); }

void CBrowserHost::ReplaceSite(CWebCtrlInterFace* site) {
  // After Create the old site is already under the control, so the swap is refused. The new site
  // gets its reference before the old one is released, so swapping in the same pointer cannot free
  // it.
  if (!site || m_host.GetSafeHwnd()) return;
  site->AddRef();
  if (m_pSite) m_pSite->Release();
  m_pSite = site;
}

bool CBrowserHost::Create(REFCLSID clsid, HWND parent, const RECT& rect, UINT id, CBrowserEvents* events) {
  EnsurePageEngineSetUp();  // the engine reads its settings when its first control of the process starts
  if (!m_host.CreateControl(clsid, L"", WS_CHILD | WS_VISIBLE, rect, parent, id)) return false;
  // Events are connected and our site attached before the browser interface is queried; when the
  // control has no IWebBrowser2 its window is destroyed so no control is left behind.
  if (events) ConnectBrowserEvents(m_host, events, id);
  AttachHostSite(m_host, m_pSite);
  ComPtr<IUnknown> control = m_host.GetControlUnknown();
  if (!control || FAILED(control.As(&m_browser)) || !m_browser) {
    m_browser.Reset();
    m_host.DestroyWindow();
    return false;
  }
  m_browser->put_Silent(VARIANT_TRUE);
  return true;
}

void CBrowserHost::TearDown() {
  // The window's site reference goes before the browser is stopped; the
  // control's window goes last, and with it the control's own reference
  // on the site.
  if (CWebCtrlInterFace* site = std::exchange(m_pSite, nullptr)) site->Release();
  if (ComPtr<IWebBrowser2> browser = std::move(m_browser)) {
    browser->Stop();
    browser->Quit();
    browser.Reset();
    CoFreeUnusedLibraries();
  }
  if (m_host.GetSafeHwnd()) m_host.DestroyWindow();
}

HRESULT CBrowserHost::Navigate(const std::wstring& url) {
  if (!m_browser) return E_POINTER;
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_BSTR;
  target.bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  if (!target.bstrVal) return E_OUTOFMEMORY;
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = 0;
  VARIANT empty;
  VariantInit(&empty);
  // The three remaining parameters stay VT_EMPTY; VariantClear then frees the BSTR made above.
  const HRESULT hr = m_browser->Navigate2(&target, &flags, &empty, &empty, &empty);
  VariantClear(&target);
  return hr;
}

HRESULT CBrowserHost::ZoomForDpi(int dpi) { return SetOpticalZoom(m_browser.Get(), dpi); }

void CBrowserHost::Refresh() {
  if (m_browser) m_browser->Refresh();
}

std::wstring CBrowserHost::LocationUrl() const {
  BSTR url = nullptr;
  if (!m_browser || FAILED(m_browser->get_LocationURL(&url)) || !url) return {};
  std::wstring text(url, SysStringLen(url));
  SysFreeString(url);
  return text;
}

ComPtr<IDispatch> CBrowserHost::Document() const {
  ComPtr<IDispatch> document;
  if (!m_browser || FAILED(m_browser->get_Document(&document))) return nullptr;
  return document;
}

bool CBrowserHost::IsTopLevel(IDispatch* frame) const { return IsTopLevelFrame(m_host, frame); }

BOOL CBrowserHost::ForwardKey(MSG* msg) { return ForwardKeyToBrowser(m_host, msg); }

bool CBrowserHost::TakesTab(MSG* msg) { return BrowserUsedKey(m_host, msg); }

bool CBrowserHost::FocusControl() {
  const HWND host = m_host.GetSafeHwnd();
  if (!host) return false;
  HWND target = host;
  ComPtr<IOleWindow> window;
  ComPtr<IUnknown> control = m_host.GetControlUnknown();
  HWND own = nullptr;
  // Every step must succeed and the window must still exist; otherwise the focus goes to the host
  // window.
  if (control && SUCCEEDED(control.As(&window)) && SUCCEEDED(window->GetWindow(&own)) && own && IsWindow(own)) {
    target = own;
  }
  SetFocus(target);
  return true;
}

void CBrowserHost::Place(const RECT& rect, bool repaint) {
  if (m_host.GetSafeHwnd()) {
    MoveWindow(m_host.GetSafeHwnd(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
  }
}

bool AttachHostSite(CControlHost& host, CWebCtrlInterFace* site) {
  ComPtr<IOleObject> object;
  ComPtr<IUnknown> control = host.GetControlUnknown();
  if (!control || !site || FAILED(control.As(&object))) return false;
  ComPtr<IOleClientSite> current;
  // Attaching twice must not make the site its own fallback.
  if (object->GetClientSite(&current) == S_OK && current && current.Get() != static_cast<IOleClientSite*>(site)) {
    site->SetDefaultSite(current.Get());
  }
  return SUCCEEDED(object->SetClientSite(site));
}

bool BrowserUsedKey(CControlHost& host, MSG* msg) {
  ComPtr<IOleInPlaceActiveObject> active;
  ComPtr<IUnknown> control = host.GetControlUnknown();
  // Only S_OK counts as used; S_FALSE or a failure leaves the key to the page.
  return control && msg && SUCCEEDED(control.As(&active)) && active->TranslateAccelerator(msg) == S_OK;
}

BOOL ForwardKeyToBrowser(CControlHost& host, MSG* msg) {
  ComPtr<IOleInPlaceActiveObject> active;
  ComPtr<IUnknown> control = host.GetControlUnknown();
  if (control && msg && SUCCEEDED(control.As(&active))) active->TranslateAccelerator(msg);
  return FALSE;
}
