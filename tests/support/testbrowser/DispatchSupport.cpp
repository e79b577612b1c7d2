/*
 * Reads the arguments of IDispatch calls and writes their results for the control's late-bound
 * objects. Arguments are indexed first to last over the reversed rgvarg array, looking through
 * nested by-reference variants. Left-out or empty arguments read as absent. The Return helpers
 * fill a result only when the caller passed one.
 */
#include "DispatchSupport.h"

namespace {
// Follows only VT_BYREF|VT_VARIANT chains; other by-reference types are returned as they are.
const VARIANT* Deref(const VARIANT* value) {
  while (value && value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
  return value;
}
}  // namespace

const VARIANT* DispArgs::At(size_t index) const {
  if (!m_params || index >= m_params->cArgs || !m_params->rgvarg) return nullptr;
  // rgvarg holds the last argument first. For example, with cArgs 3, index 0 reads rgvarg[2] and
  // index 2 reads rgvarg[0].
  const VARIANT* value = Deref(&m_params->rgvarg[m_params->cArgs - 1 - index]);
  // An optional argument a script leaves out arrives as VT_ERROR carrying DISP_E_PARAMNOTFOUND, so
  // it is treated the same as a missing one.
  if (!value || (value->vt == VT_ERROR && value->scode == DISP_E_PARAMNOTFOUND) || value->vt == VT_EMPTY) {
    return nullptr;
  }
  return value;
}

std::optional<std::wstring> DispArgs::Text(size_t index) const {
  const VARIANT* value = At(index);
  return value ? VariantText(*value) : std::nullopt;
}

std::wstring DispArgs::TextOr(size_t index, const std::wstring& fallback) const {
  return Text(index).value_or(fallback);
}

IDispatch* DispArgs::Dispatch(size_t index) const {
  const VARIANT* value = At(index);
  if (!value) return nullptr;
  if (value->vt == VT_DISPATCH) return value->pdispVal;
  // Returns the object without adding a reference; it stays owned by the caller's arguments.
  if (value->vt == (VT_BYREF | VT_DISPATCH) && value->ppdispVal) return *value->ppdispVal;
  return nullptr;
}

std::optional<std::wstring> VariantText(const VARIANT& value) {
  const VARIANT* v = Deref(&value);
  if (!v || v->vt == VT_EMPTY || v->vt == VT_NULL) return std::nullopt;
  // A null BSTR reads as empty text, not as absent.
  if (v->vt == VT_BSTR) return v->bstrVal ? std::wstring(v->bstrVal, SysStringLen(v->bstrVal)) : std::wstring();
  VARIANT text;
  VariantInit(&text);
  std::optional<std::wstring> result;
  // VARIANT_ALPHABOOL makes booleans convert to words rather than to numbers. A value that cannot
  // be converted yields nullopt.
  if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(v), VARIANT_ALPHABOOL, VT_BSTR)) && text.bstrVal) {
    result = std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
  }
  VariantClear(&text);
  return result;
}

BSTR MakeBstr(const std::wstring& text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

HRESULT ReturnText(VARIANT* result, const std::wstring& text) {
  // A null result means the caller wants no value, so nothing is allocated and the call still
  // succeeds.
  if (!result) return S_OK;
  VariantInit(result);
  BSTR value = MakeBstr(text);
  if (!value) return E_OUTOFMEMORY;
  result->vt = VT_BSTR;
  result->bstrVal = value;
  return S_OK;
}

HRESULT ReturnDispatch(VARIANT* result, IDispatch* object) {
  if (!result) return S_OK;
  VariantInit(result);
  if (!object) {
    result->vt = VT_NULL;
    return S_OK;
  }
  // The reference added here belongs to the caller's VARIANT, which the caller must clear.
  object->AddRef();
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
  return S_OK;
}

HRESULT ReturnBool(VARIANT* result, bool value) {
  if (!result) return S_OK;
  VariantInit(result);
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT ReturnNumber(VARIANT* result, long value) {
  if (!result) return S_OK;
  VariantInit(result);
  result->vt = VT_I4;
  result->lVal = value;
  return S_OK;
}
