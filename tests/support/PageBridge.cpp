/*
 * Finds a hosted control's window.external by following the control's client site to its
 * IDocHostUIHandler. It then calls methods on that object through IDispatch, by name or by
 * dispatch id, with string arguments.
 */
#include "PageBridge.h"

#include <mshtmhst.h>
#include <oleidl.h>

using Microsoft::WRL::ComPtr;

namespace {
HRESULT Invoke(IDispatch* external, DISPID id, const std::vector<std::wstring>& args) {
  std::vector<VARIANT> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    // IDispatch takes its arguments in reverse order: {a, b} is stored as {b, a}.
    VARIANT& v = values[args.size() - 1 - i];  // last first
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(args[i].c_str());
  }
  DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
  const HRESULT hr = external->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  // VariantClear frees each BSTR after the call.
  for (VARIANT& v : values) VariantClear(&v);
  return hr;
}
}  // namespace

ComPtr<IDispatch> PageExternal(const CControlHost& host) {
  ComPtr<IOleObject> object;
  ComPtr<IOleClientSite> site;
  ComPtr<IDocHostUIHandler> handler;
  ComPtr<IDispatch> external;
  ComPtr<IUnknown> control = host.GetControlUnknown();
  // Every step must succeed; a failure anywhere returns a null pointer.
  if (control && SUCCEEDED(control.As(&object)) && SUCCEEDED(object->GetClientSite(&site)) && site &&
      SUCCEEDED(site.As(&handler))) {
    handler->GetExternal(&external);
  }
  return external;
}

HRESULT CallExternal(IDispatch* external, const wchar_t* name, const std::vector<std::wstring>& args) {
  if (!external) return E_POINTER;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  // A failed name lookup, such as an unknown name, is returned as it is, without any call.
  if (HRESULT hr = external->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) return hr;
  return Invoke(external, id, args);
}

HRESULT CallExternal(IDispatch* external, DISPID id) {
  if (!external) return E_POINTER;
  return Invoke(external, id, {});
}
