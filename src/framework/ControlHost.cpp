/*
 * Hosts an ActiveX control inside a child window of its own. CreateControl makes the window and a
 * site, creates the control in-process, sets the client site before or after InitNew as the
 * control's status asks, and activates it in place over the client area. Advise records each
 * connection point and cookie so DestroyControl can unadvise them all; DestroyControl deactivates,
 * disconnects and closes the control, and runs from WM_DESTROY and from the destructor. WindowProc
 * passes size changes to the control and skips background erasing while one exists.
 */
#include "ControlHost.h"

#include <ocidl.h>

#include "ControlSite.h"

using Microsoft::WRL::ComPtr;

CControlHost::CControlHost() = default;

// After WM_DESTROY has run DestroyControl this call finds no control and returns at once; the site
// is released only afterwards.
CControlHost::~CControlHost() {
  DestroyControl();
  if (m_pContainerSite) {
    m_pContainerSite->Release();
    m_pContainerSite = nullptr;
  }
}

BOOL CControlHost::CreateControl(REFCLSID clsid, const wchar_t* windowName, DWORD style, const RECT& rect,
                                 HWND parent, UINT id) {
  // One control per host: a second call fails while the window exists.
  if (m_hWnd) return FALSE;
  const std::wstring className = RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
  // WS_CLIPCHILDREN keeps the host's painting off the control's window; the id travels in the menu
  // argument, as for any child window.
  if (!CreateEx(0, className, windowName ? windowName : L"", style | WS_CLIPCHILDREN, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, parent,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
    return FALSE;
  }

  // A site left from an earlier creation is released before a new one is made for this window.
  if (m_pContainerSite) m_pContainerSite->Release();
  m_pContainerSite = new CControlSite(m_hWnd);

  ComPtr<IUnknown> control;
  ComPtr<IOleObject> object;
  bool ok = SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&control))) &&
            SUCCEEDED(control.As(&object));
  if (ok) {
    // The control is stored before any step can fail, so the failure path's DestroyWindow tears
    // down what was created.
    m_control = control;
    DWORD status = 0;
    object->GetMiscStatus(DVASPECT_CONTENT, &status);
    // Controls flagged OLEMISC_SETCLIENTSITEFIRST need their site before InitNew; others get it
    // after.
    const bool siteFirst = (status & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (siteFirst) ok = SUCCEEDED(object->SetClientSite(m_pContainerSite));
    ComPtr<IPersistStreamInit> persist;
    // InitNew's result is not checked, and a control without IPersistStreamInit skips it.
    if (ok && SUCCEEDED(control.As(&persist))) persist->InitNew();
    if (ok && !siteFirst) ok = SUCCEEDED(object->SetClientSite(m_pContainerSite));
    if (ok) ok = SUCCEEDED(ActivateInPlace());
  }
  if (!ok) {
    DestroyWindow();  // tears the control down on the way
    return FALSE;
  }
  return TRUE;
}

ComPtr<IUnknown> CControlHost::GetControlUnknown() const { return m_control; }

// The site is handed out only while a control exists.
IOleClientSite* CControlHost::GetContainerSite() const { return m_control ? m_pContainerSite : nullptr; }

HRESULT CControlHost::ActivateInPlace() {
  ComPtr<IOleObject> object;
  if (!m_control || !m_hWnd || FAILED(m_control.As(&object))) return E_UNEXPECTED;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  return object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_pContainerSite, 0, m_hWnd, &client);
}

bool CControlHost::Advise(REFIID events, IUnknown* sink) {
  ComPtr<IConnectionPointContainer> container;
  if (!m_control || !sink || FAILED(m_control.As(&container))) return false;
  Connection connection;
  // A connection is stored only after Advise succeeds, so every stored cookie is one that must be
  // unadvised.
  if (FAILED(container->FindConnectionPoint(events, &connection.point))) return false;
  if (FAILED(connection.point->Advise(sink, &connection.cookie))) return false;
  connection.sink = sink;
  m_connections.push_back(std::move(connection));
  return true;
}

void CControlHost::DestroyControl() {
  if (!m_control) return;
  // Hold the control while it is taken apart: releasing the last reference
  // must be the final step.
  ComPtr<IUnknown> control = std::move(m_control);
  ComPtr<IOleInPlaceObject> inPlace;
  if (SUCCEEDED(control.As(&inPlace))) inPlace->InPlaceDeactivate();
  // Sinks are disconnected before the site is cleared and the control closed, so events raised
  // while closing find no connected sink.
  for (Connection& connection : m_connections) connection.point->Unadvise(connection.cookie);
  m_connections.clear();
  ComPtr<IOleObject> object;
  if (SUCCEEDED(control.As(&object))) {
    // Clearing the site before Close drops the control's reference to it.
    object->SetClientSite(nullptr);
    object->Close(OLECLOSE_NOSAVE);
  }
  object.Reset();
  inPlace.Reset();
  control.Reset();
  // The site object itself lives on until the destructor or the next CreateControl replaces it.
  if (m_pContainerSite) m_pContainerSite->DetachWindow();
}

void CControlHost::OnSize(int width, int height) {
  ComPtr<IOleInPlaceObject> inPlace;
  if (!m_control || FAILED(m_control.As(&inPlace))) return;
  const RECT rect{0, 0, width, height};
  // Both the position and the clip rectangle are the full new client area.
  inPlace->SetObjectRects(&rect, &rect);
}

LRESULT CControlHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_ERASEBKGND:
      if (m_control) return TRUE;  // the control paints all of it
      break;
    case WM_DESTROY:
      // Tearing down here runs while the window handle is still valid.
      DestroyControl();
      break;
    default:
      break;
  }
  // Every message, handled or not, still reaches the base procedure, except erasing while a
  // control exists.
  return CWnd::WindowProc(message, wParam, lParam);
}
