/*
 * A bare IDispatch with no members: every name lookup fails and every Invoke reports
 * member-not-found. NewFrameObject hands it out with its one starting reference, which the caller
 * owns.
 */
#include "FrameObject.h"

#include "DispatchSupport.h"

namespace {
class CFrameObject final : public DispatchObject<IDispatch> {
 public:
  CFrameObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    // Each id is set to DISPID_UNKNOWN, as a failed GetIDsOfNames is expected to do.
    for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};
}  // namespace

IDispatch* NewFrameObject() { return new CFrameObject; }
