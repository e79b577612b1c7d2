/*
 * Implements one COM object that acts as a hosted control's client site, in-place site, in-place
 * frame and ambient-property dispatch, all sharing one interlocked reference count. The only other
 * state is the host window handle given at construction. GetWindow, CanInPlaceActivate and
 * GetWindowContext read that handle, and once DetachWindow clears it they report failure, refuse
 * activation or give an empty rectangle. Most notifications are simply accepted with S_OK.
 * Requests for menus, border space, undo, monikers and a container are refused. Of the ambient
 * properties, only user mode is answered.
 */
#include "ControlSite.h"

#include <olectl.h>

CControlSite::CControlSite(HWND hostWindow) : m_hWnd(hostWindow) {}

// Each requested interface gets the pointer of the base that implements it. IOleWindow goes to the
// in-place site's base and IOleInPlaceUIWindow to the frame's, because both bases derive from
// IOleWindow and a cast through one base picks one path.
HRESULT CControlSite::QueryInterface(REFIID riid, void** out) {
  // The out pointer is cleared before any lookup, so a caller never reads a stale value on
  // E_NOINTERFACE.
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (riid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // Only the success path counts a reference, so the caller owns exactly one reference for each
  // pointer handed out.
  AddRef();
  return S_OK;
}

ULONG CControlSite::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }

ULONG CControlSite::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  // This is the only place the object dies, since the destructor is private. The return uses the
  // local copy because `this` is gone once the count reaches zero.
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT CControlSite::SaveObject() { return E_NOTIMPL; }

HRESULT CControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  // The out parameter is cleared even though the call is refused.
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT CControlSite::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  // No IOleContainer is offered, so a control cannot enumerate sibling objects through this site.
  return E_NOINTERFACE;
}

HRESULT CControlSite::ShowObject() { return S_OK; }
HRESULT CControlSite::OnShowWindow(BOOL) { return S_OK; }
HRESULT CControlSite::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT CControlSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = m_hWnd;
  // The handle is still written when it is null, so after DetachWindow the caller gets null
  // together with E_FAIL.
  return m_hWnd ? S_OK : E_FAIL;
}

HRESULT CControlSite::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// S_FALSE refuses activation once the host window has been detached.
HRESULT CControlSite::CanInPlaceActivate() { return m_hWnd ? S_OK : S_FALSE; }
HRESULT CControlSite::OnInPlaceActivate() { return S_OK; }
HRESULT CControlSite::OnUIActivate() { return S_OK; }

HRESULT CControlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                       LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  // The frame handed back is this object itself. It is AddRef'd because the caller releases it.
  if (frame) {
    *frame = this;
    AddRef();
  }
  // There is no separate document window.
  if (document) *document = nullptr;
  // Position and clip are both the host's client rectangle. A 640x480 client gives {0,0,640,480}
  // for both, and a detached site gives an empty rectangle.
  RECT client{};
  if (m_hWnd) GetClientRect(m_hWnd, &client);
  if (position) *position = client;
  if (clip) *clip = client;
  if (info) {
    info->fMDIApp = FALSE;
    // The frame window reported is the host's top-level ancestor, not the host itself.
    info->hwndFrame = m_hWnd ? GetAncestor(m_hWnd, GA_ROOT) : nullptr;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT CControlSite::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT CControlSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT CControlSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT CControlSite::DiscardUndoState() { return E_NOTIMPL; }
HRESULT CControlSite::DeactivateAndUndo() { return E_NOTIMPL; }
HRESULT CControlSite::OnPosRectChange(LPCRECT) { return S_OK; }

// The site has no toolbar space to give, so border requests are refused.
HRESULT CControlSite::GetBorder(LPRECT) { return INPLACE_E_NOTOOLSPACE; }
HRESULT CControlSite::RequestBorderSpace(LPCBORDERWIDTHS) { return INPLACE_E_NOTOOLSPACE; }
HRESULT CControlSite::SetBorderSpace(LPCBORDERWIDTHS) { return OLE_E_INVALIDRECT; }
HRESULT CControlSite::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
HRESULT CControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
HRESULT CControlSite::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT CControlSite::RemoveMenus(HMENU) { return E_NOTIMPL; }
HRESULT CControlSite::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT CControlSite::EnableModeless(BOOL) { return S_OK; }
// S_FALSE means the keystroke was not consumed, so it goes on to normal processing.
HRESULT CControlSite::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

HRESULT CControlSite::GetTypeInfoCount(UINT* count) {
  // Zero type infos matches GetTypeInfo and GetIDsOfNames refusing the calls.
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CControlSite::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CControlSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT CControlSite::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                             UINT*) {
  // The control runs in user mode, not in a design environment.
  if (id == DISPID_AMBIENT_USERMODE && (flags & DISPATCH_PROPERTYGET) && result) {
    // The VARIANT is initialised before it is filled, and the control receives VT_BOOL true.
    VariantInit(result);
    result->vt = VT_BOOL;
    result->boolVal = VARIANT_TRUE;
    return S_OK;
  }
  // Any other ambient DISPID is reported as unknown, which tells the control to use its own
  // default.
  return DISP_E_MEMBERNOTFOUND;
}
