/*
 * Keeps the sinks connected to the DWebBrowserEvents2 point and calls them in the order they
 * connected. Each sink gets a cookie from a counter that starts at 1 and only grows, so a cookie
 * is never reused. Fire works over a snapshot of the list, so handlers may Advise or Unadvise
 * while an event is running. Reference counting is forwarded to the owning control.
 */
#include "EventPoint.h"

#include <exdisp.h>
#include <olectl.h>

#include <algorithm>

using Microsoft::WRL::ComPtr;

bool CEventPoint::Connected(DWORD cookie) const {
  return std::any_of(m_sinks.begin(), m_sinks.end(), [cookie](const Sink& sink) { return sink.cookie == cookie; });
}

void CEventPoint::Fire(DISPID id, VARIANT* args, UINT count) {
  // The copy holds a reference to every sink, so a sink unadvised mid-event is not freed while the
  // loop still holds it. Sinks added during the event are not called.
  const std::vector<Sink> sinks = m_sinks;  // each keeps its reference while it runs
  for (const Sink& sink : sinks) {
    if (!Connected(sink.cookie)) continue;  // disconnected by an earlier handler
    DISPPARAMS params{args, nullptr, count, 0};
    // Results are ignored, so a sink that fails does not stop the sinks after it.
    sink.dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  }
}

HRESULT CEventPoint::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
  *out = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

HRESULT CEventPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = DIID_DWebBrowserEvents2;
  return S_OK;
}

HRESULT CEventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  m_owner->AddRef();
  *container = m_owner;
  return S_OK;
}

HRESULT CEventPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  ComPtr<IDispatch> dispatch;
  // Accepts a sink that answers either the events interface or plain IDispatch; only when both
  // queries fail is the connection refused.
  if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(dispatch.GetAddressOf()))) &&
      FAILED(sink->QueryInterface(IID_PPV_ARGS(&dispatch)))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  *cookie = m_nextCookie++;
  m_sinks.push_back(Sink{*cookie, std::move(dispatch)});
  return S_OK;
}

HRESULT CEventPoint::Unadvise(DWORD cookie) {
  const auto found =
      std::find_if(m_sinks.begin(), m_sinks.end(), [cookie](const Sink& sink) { return sink.cookie == cookie; });
  if (found == m_sinks.end()) return CONNECT_E_NOCONNECTION;
  // The reference is moved out first so that the sink's Release, which may re-enter this point,
  // runs only after the erase has finished.
  ComPtr<IDispatch> released = std::move(found->dispatch);  // released after the list is consistent
  m_sinks.erase(found);
  return S_OK;
}

HRESULT CEventPoint::EnumConnections(IEnumConnections** connections) {
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}
