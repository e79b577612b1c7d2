/*
 * A COM client site whose IOleClientSite and IDocHostUIHandler faces share one interlocked count
 * and delete the object at zero. Each call either applies the class's own rule (no context menu,
 * its own window.external, DPI awareness) or forwards to the default site and UI handler captured
 * by SetDefaultSite. When neither exists, it gives a fixed answer. Destruction releases that
 * fallback, then detaches and releases the script bridge.
 */
#include "WebCtrlInterFace.h"

#include "JSDispatch.h"

namespace {
template <typename T>
void ClearOut(T** out) {
  // On fallback paths the out pointer is nulled, so the caller holds null rather than an unset
  // value; a null out argument is skipped.
  if (out) *out = nullptr;
}
}  // namespace

CWebCtrlInterFace::CWebCtrlInterFace() = default;

CWebCtrlInterFace::~CWebCtrlInterFace() {
  SetDefaultSite(nullptr);
  SetExternal(nullptr);
}

void CWebCtrlInterFace::SetDefaultSite(IOleClientSite* site) {
  if (site == static_cast<IOleClientSite*>(this)) return;  // never its own fallback
  // AddRef comes before the old pointers are released, so passing the site already held keeps it
  // alive.
  if (site) site->AddRef();
  IOleClientSite* oldSite = m_pDefaultSite;
  IDocHostUIHandler* oldHandler = m_pDefaultUiHandler;
  m_pDefaultSite = site;
  m_pDefaultUiHandler = nullptr;
  if (site) {
    void* handler = nullptr;
    // The handler is looked up once here; a site without IDocHostUIHandler leaves the UI-handler
    // face to its own answers.
    if (SUCCEEDED(site->QueryInterface(IID_IDocHostUIHandler, &handler))) {
      m_pDefaultUiHandler = static_cast<IDocHostUIHandler*>(handler);
    }
  }
  if (oldHandler) oldHandler->Release();
  if (oldSite) oldSite->Release();
}

void CWebCtrlInterFace::SetExternal(CJSDispatch* external) {
  if (external) external->AddRef();
  CJSDispatch* old = m_pExternal;
  m_pExternal = external;
  if (old) {
    // The outgoing bridge is detached before this site's reference goes, whether or not other
    // references keep it alive.
    old->DetachTarget();
    old->Release();
  }
}

HRESULT CWebCtrlInterFace::QueryInterface(REFIID riid, void** out) {
  // *out is nulled before any miss, and IUnknown answers with the IOleClientSite face, so identity
  // stays the same across queries.
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (riid == IID_IDocHostUIHandler) {
    *out = static_cast<IDocHostUIHandler*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CWebCtrlInterFace::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }

ULONG CWebCtrlInterFace::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  // The count starts at 0, so the creator's first AddRef makes it 1. The local value is returned
  // because the object may already be deleted.
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// Client-site face: the default site decides when there is one.

HRESULT CWebCtrlInterFace::SaveObject() { return m_pDefaultSite ? m_pDefaultSite->SaveObject() : E_FAIL; }

HRESULT CWebCtrlInterFace::GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) {
  if (m_pDefaultSite) return m_pDefaultSite->GetMoniker(assign, which, moniker);
  ClearOut(moniker);
  return E_NOTIMPL;
}

HRESULT CWebCtrlInterFace::GetContainer(IOleContainer** container) {
  if (m_pDefaultSite) return m_pDefaultSite->GetContainer(container);
  ClearOut(container);
  // With no default site there is no container to give, reported as E_NOINTERFACE rather than
  // E_NOTIMPL.
  return E_NOINTERFACE;
}

// ShowObject and OnShowWindow succeed without a fallback, so the control goes on showing itself.
HRESULT CWebCtrlInterFace::ShowObject() { return m_pDefaultSite ? m_pDefaultSite->ShowObject() : S_OK; }

HRESULT CWebCtrlInterFace::OnShowWindow(BOOL show) {
  return m_pDefaultSite ? m_pDefaultSite->OnShowWindow(show) : S_OK;
}

HRESULT CWebCtrlInterFace::RequestNewObjectLayout() {
  return m_pDefaultSite ? m_pDefaultSite->RequestNewObjectLayout() : E_NOTIMPL;
}

// UI-handler face: our own rules first, then the default UI handler.

HRESULT CWebCtrlInterFace::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  return S_OK;  // handled: pages get no context menu
}

HRESULT CWebCtrlInterFace::GetHostInfo(DOCHOSTUIINFO* info) {
  // Pages are drawn at the display's scale, whoever decides the rest.
  if (m_pDefaultUiHandler) {
    const HRESULT hr = m_pDefaultUiHandler->GetHostInfo(info);
    // The default handler's flags are kept; only DPI awareness is OR-ed in, and only on success
    // with a non-null info.
    if (SUCCEEDED(hr) && info) info->dwFlags |= DOCHOSTUIFLAG_DPI_AWARE;
    return hr;
  }
  if (!info) return E_INVALIDARG;
  info->cbSize = sizeof(DOCHOSTUIINFO);
  // With m_bHideScrollBars at its initial 1, this gives NO3DBORDER | SCROLL_NO | DPI_AWARE.
  info->dwFlags =
      DOCHOSTUIFLAG_NO3DBORDER | (m_bHideScrollBars ? DOCHOSTUIFLAG_SCROLL_NO : 0) | DOCHOSTUIFLAG_DPI_AWARE;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

HRESULT CWebCtrlInterFace::ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target,
                                  IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) {
  // S_FALSE means the host showed no UI of its own, so the control shows its menus and toolbars.
  return m_pDefaultUiHandler ? m_pDefaultUiHandler->ShowUI(id, active, target, frame, document) : S_FALSE;
}

HRESULT CWebCtrlInterFace::HideUI() { return m_pDefaultUiHandler ? m_pDefaultUiHandler->HideUI() : E_NOTIMPL; }

HRESULT CWebCtrlInterFace::UpdateUI() { return m_pDefaultUiHandler ? m_pDefaultUiHandler->UpdateUI() : E_NOTIMPL; }

HRESULT CWebCtrlInterFace::EnableModeless(BOOL enable) {
  return m_pDefaultUiHandler ? m_pDefaultUiHandler->EnableModeless(enable) : E_NOTIMPL;
}

HRESULT CWebCtrlInterFace::OnDocWindowActivate(BOOL activate) {
  return m_pDefaultUiHandler ? m_pDefaultUiHandler->OnDocWindowActivate(activate) : E_NOTIMPL;
}

HRESULT CWebCtrlInterFace::OnFrameWindowActivate(BOOL activate) {
  return m_pDefaultUiHandler ? m_pDefaultUiHandler->OnFrameWindowActivate(activate) : E_NOTIMPL;
}

HRESULT CWebCtrlInterFace::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) {
  return m_pDefaultUiHandler ? m_pDefaultUiHandler->ResizeBorder(border, window, frameWindow) : E_NOTIMPL;
}

HRESULT CWebCtrlInterFace::TranslateAccelerator(LPMSG msg, const GUID* group, DWORD command) {
  return m_pDefaultUiHandler ? m_pDefaultUiHandler->TranslateAccelerator(msg, group, command) : E_NOTIMPL;
}

HRESULT CWebCtrlInterFace::GetOptionKeyPath(LPOLESTR* key, DWORD reserved) {
  if (m_pDefaultUiHandler) return m_pDefaultUiHandler->GetOptionKeyPath(key, reserved);
  ClearOut(key);
  return E_NOTIMPL;
}

HRESULT CWebCtrlInterFace::GetDropTarget(IDropTarget* target, IDropTarget** result) {
  if (m_pDefaultUiHandler) {
    const HRESULT hr = m_pDefaultUiHandler->GetDropTarget(target, result);
    // Only S_FALSE is remapped, to E_FAIL; S_OK and other errors pass through together with the
    // handler's *result.
    return hr == S_FALSE ? E_FAIL : hr;
  }
  ClearOut(result);
  return E_NOTIMPL;
}

HRESULT CWebCtrlInterFace::GetExternal(IDispatch** dispatch) {
  if (m_pExternal) {
    // The bridge takes precedence over the default handler's external, and the caller receives its
    // own reference to release.
    if (!dispatch) return E_INVALIDARG;
    m_pExternal->AddRef();
    *dispatch = m_pExternal;
    return S_OK;
  }
  if (m_pDefaultUiHandler) return m_pDefaultUiHandler->GetExternal(dispatch);
  ClearOut(dispatch);
  return E_NOTIMPL;
}

HRESULT CWebCtrlInterFace::TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* translated) {
  if (m_pDefaultUiHandler) return m_pDefaultUiHandler->TranslateUrl(translate, url, translated);
  ClearOut(translated);
  // S_FALSE with a null out pointer tells the control to use the URL untranslated.
  return S_FALSE;
}

HRESULT CWebCtrlInterFace::FilterDataObject(IDataObject* object, IDataObject** result) {
  if (m_pDefaultUiHandler) return m_pDefaultUiHandler->FilterDataObject(object, result);
  ClearOut(result);
  return S_FALSE;
}
