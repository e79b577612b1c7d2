#include "JSDispatch.h"

#include <new>

#include "ScriptNames.h"

namespace {
// The text of one argument whatever its type; what cannot be turned into
// text counts as empty.
std::wstring ArgumentText(const VARIANT& arg) {
  if (arg.vt == VT_BSTR) return arg.bstrVal ? std::wstring(arg.bstrVal, SysStringLen(arg.bstrVal)) : std::wstring();
  VARIANT text;
  VariantInit(&text);
  std::wstring result;
  if (SUCCEEDED(VariantChangeTypeEx(&text, const_cast<VARIANT*>(&arg), LOCALE_INVARIANT, 0, VT_BSTR)) &&
      text.vt == VT_BSTR && text.bstrVal) {
    result.assign(text.bstrVal, SysStringLen(text.bstrVal));
  }
  VariantClear(&text);
  return result;
}

// The script's argument `index` counted from the first; arguments arrive
// last first. Missing arguments are empty.
std::wstring ScriptArgument(const DISPPARAMS& params, UINT index) {
  if (!params.rgvarg || index >= params.cArgs) return {};
  return ArgumentText(params.rgvarg[params.cArgs - 1 - index]);
}

HRESULT SetTextResult(VARIANT* result, const wchar_t* text) {
  if (!result) return S_OK;  // the caller wants no value
  VariantInit(result);
  BSTR value = SysAllocStringLen(text, static_cast<UINT>(wcslen(text)));
  if (!value) return E_OUTOFMEMORY;
  result->vt = VT_BSTR;
  result->bstrVal = value;
  return S_OK;
}
}  // namespace

CJSDispatch::CJSDispatch(IJSDispatch* target) : m_pTarget(target) {}

CJSDispatch::~CJSDispatch() = default;

HRESULT CJSDispatch::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG CJSDispatch::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }

ULONG CJSDispatch::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT CJSDispatch::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }

HRESULT CJSDispatch::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT CJSDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !names[0] || count == 0 || !ids) return E_NOTIMPL;
  const auto id = DispIdOfName(names[0]);
  if (!id) return E_NOTIMPL;
  ids[0] = *id;
  return S_OK;
}

HRESULT CJSDispatch::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                            UINT*) {
  if (id < kDispApiJihuo || id > kDispApiClose) return E_NOTIMPL;
  const DISPPARAMS none{};
  const DISPPARAMS& args = params ? *params : none;
  try {
    switch (id) {
      case kDispApiJihuo:
        if (m_pTarget) m_pTarget->OnShowBindBtn();
        break;
      case kDispApiSuccess:
        if (m_pTarget) m_pTarget->OnApiSuccess();
        break;
      case kDispUnnamed1002:
        if (m_pTarget) m_pTarget->OnDispid1002();
        break;
      case kDispOpenGameWindowNew:
        // The fourth script argument is not read.
        if (m_pTarget) {
          m_pTarget->OnOpenGameWindowNew(ScriptArgument(args, 0), ScriptArgument(args, 1), ScriptArgument(args, 2),
                                         0);
        }
        break;
      case kDispWdJapi:
        return RunJapi(args, result);
      case kDispApiClose:
        if (m_pTarget) m_pTarget->OnApiClose();
        break;
      default:
        break;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;  // nothing may unwind into the script engine
  }
  return S_OK;
}

HRESULT CJSDispatch::RunJapi(const DISPPARAMS& args, VARIANT* result) {
  // Two arguments: command and parameter. Otherwise the last argument (the
  // only one in a one-argument call) is the command.
  std::wstring command;
  std::wstring parameter;
  if (args.cArgs == 2) {
    command = ScriptArgument(args, 0);
    parameter = ScriptArgument(args, 1);
  } else if (args.cArgs > 0 && args.rgvarg) {
    command = ArgumentText(args.rgvarg[0]);
  }

  IJSDispatch* t = m_pTarget;
  switch (MatchJapiCommand(command)) {
    case JapiCommand::GetApiVersion:
      return SetTextResult(result, kApiVersion);
    case JapiCommand::GetClientVersion:
      return SetTextResult(result, kClientVersion);
    case JapiCommand::OpenGame:
      if (t) t->OnOpenGame(parameter);
      break;
    case JapiCommand::ShowBindBtn:
      if (t) t->OnShowBindBtn();
      break;
    case JapiCommand::OpenBindPage:
      if (t) t->OnOpenBindPage(parameter);
      break;
    case JapiCommand::CloseBindPage:
      if (t) t->OnCloseBindPage(parameter);
      break;
    case JapiCommand::AccountBindSuccess:
      if (t) t->OnAccountBindSuccess(parameter);
      break;
    case JapiCommand::AccountRegisterSuccess:
      if (t) t->OnAccountRegisterSuccess(parameter);
      break;
    case JapiCommand::ShowIM:
      if (t) t->OnShowIM(parameter);
      break;
    case JapiCommand::DialogBoxTopInfo:
      if (t) t->OnDialogBoxTopInfo(parameter);
      break;
    case JapiCommand::OpenPay:
      if (t) t->OnOpenPay(parameter);
      break;
    case JapiCommand::ClosedBox:
      if (t) t->OnClosedBox();
      break;
    case JapiCommand::None:
      break;  // unknown commands are ignored
  }
  return S_OK;
}
