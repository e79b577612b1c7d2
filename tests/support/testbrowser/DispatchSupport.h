#pragma once

#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string>
#include <vector>

#include "Module.h"

// Reference counting and the type-information answers shared by the
// control's late-bound objects (document, elements, window, location).
// `Base` is an interface derived from IDispatch.
template <typename Base>
class DispatchObject : public Base {
 public:
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = InterlockedDecrement(&m_refs);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }

 protected:
  DispatchObject() { LockModule(); }
  virtual ~DispatchObject() { UnlockModule(); }

 private:
  LONG m_refs = 1;
};

// A member a script reaches by name.
struct DispName {
  const wchar_t* name;
  DISPID id;
};

// Looks the first name up (without case, as the browser's objects do);
// the other names (parameter names) are not supported.
template <size_t N>
HRESULT LookUpNames(const DispName (&table)[N], LPOLESTR* names, UINT count, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  for (const DispName& entry : table) {
    if (names[0] && lstrcmpiW(names[0], entry.name) == 0) {
      ids[0] = entry.id;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

// The arguments of an IDispatch call, first to last, looking through
// by-reference variants. Missing and left-out arguments read as absent.
class DispArgs {
 public:
  explicit DispArgs(const DISPPARAMS* params) : m_params(params) {}

  const VARIANT* At(size_t index) const;
  std::optional<std::wstring> Text(size_t index) const;
  std::wstring TextOr(size_t index, const std::wstring& fallback = {}) const;
  IDispatch* Dispatch(size_t index) const;

 private:
  const DISPPARAMS* m_params;
};

// The text of any value as script would convert it; nullopt when it has none.
std::optional<std::wstring> VariantText(const VARIANT& value);
BSTR MakeBstr(const std::wstring& text);
HRESULT ReturnText(VARIANT* result, const std::wstring& text);
// Null as VT_NULL; a reference is added otherwise.
HRESULT ReturnDispatch(VARIANT* result, IDispatch* object);
HRESULT ReturnBool(VARIANT* result, bool value);
HRESULT ReturnNumber(VARIANT* result, long value);

inline bool IsGet(WORD flags) { return (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0; }
inline bool IsPut(WORD flags) { return (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }
inline bool IsCall(WORD flags) { return (flags & DISPATCH_METHOD) != 0; }
