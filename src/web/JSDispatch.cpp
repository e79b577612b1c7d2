#include "JSDispatch.h"

#include <mshtml.h>
#include <wrl/client.h>

#include <new>
#include <optional>

#include "ClientOrigins.h"
#include "Log.h"
#include "PageRules.h"
#include "ScriptNames.h"
#include "WebOrigin.h"

using Microsoft::WRL::ComPtr;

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

// The address of the document the caller's service provider names; none
// when it names no window.
std::optional<std::wstring> CallerDocumentUrl(IServiceProvider* caller) {
  if (!caller) return std::nullopt;
  ComPtr<IHTMLWindow2> window;
  if (FAILED(caller->QueryService(SID_SHTMLWindow, IID_PPV_ARGS(&window))) || !window) return std::nullopt;
  // A window is named: its document decides, and an unreadable one is a stranger's.
  ComPtr<IHTMLDocument2> document;
  BSTR url = nullptr;
  if (FAILED(window->get_document(&document)) || !document || FAILED(document->get_URL(&url)) || !url) {
    return std::wstring();
  }
  std::wstring text(url, SysStringLen(url));
  SysFreeString(url);
  return text;
}

// A call whose address argument is not one our browsers load changes nothing.
HRESULT RefuseAddress(const wchar_t* call) {
  LogWarn(std::wstring(L"bridge call refused: ") + call + L" without an acceptable web address");
  return E_INVALIDARG;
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

CJSDispatch::CJSDispatch(IJSDispatch* target, TopDocumentSource topDocument, GuestSource guest)
    : m_pTarget(target), m_topDocument(std::move(topDocument)), m_guest(std::move(guest)) {}

CJSDispatch::~CJSDispatch() = default;

HRESULT CJSDispatch::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != __uuidof(IDispatchEx)) return E_NOINTERFACE;
  *out = static_cast<IDispatchEx*>(this);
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

HRESULT CJSDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                            UINT*) {
  return Call(id, flags, params, result, nullptr);
}

HRESULT CJSDispatch::GetDispID(BSTR name, DWORD, DISPID* id) {
  LPOLESTR names[] = {name};
  return GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

HRESULT CJSDispatch::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                              IServiceProvider* caller) {
  return Call(id, flags, params, result, caller);
}

HRESULT CJSDispatch::DeleteMemberByName(BSTR, DWORD) { return S_FALSE; }  // members cannot be deleted

HRESULT CJSDispatch::DeleteMemberByDispID(DISPID) { return S_FALSE; }

HRESULT CJSDispatch::GetMemberProperties(DISPID, DWORD, DWORD*) { return E_NOTIMPL; }

HRESULT CJSDispatch::GetMemberName(DISPID, BSTR* name) {
  if (name) *name = nullptr;
  return E_NOTIMPL;
}

HRESULT CJSDispatch::GetNextDispID(DWORD, DISPID, DISPID* next) {
  if (next) *next = DISPID_UNKNOWN;
  return S_FALSE;  // nothing to enumerate
}

HRESULT CJSDispatch::GetNameSpaceParent(IUnknown** parent) {
  if (parent) *parent = nullptr;
  return E_NOTIMPL;
}

CJSDispatch::Caller CJSDispatch::CallerKind(IServiceProvider* caller, BridgeGuest* guest) const {
  std::optional<std::wstring> document = CallerDocumentUrl(caller);
  // The engine names no document: the browser's top-level document decides.
  if (!document && m_topDocument) document = m_topDocument();
  if (document && IsClientTrustedPage(*document)) return Caller::kTrusted;
  if (document && m_guest) {
    *guest = m_guest();
    if (guest->origin && OriginOf(*document) == guest->origin) return Caller::kGuest;
  }
  LogWarn(L"bridge call refused: the calling page " +
          (document ? L"is " + AddressForLog(*document) : std::wstring(L"is unknown")) + L", not a trusted origin");
  return Caller::kStranger;
}

namespace {
// The "WD_JAPI" command of a call's arguments, read as RunJapi reads it.
std::wstring JapiCommandText(const DISPPARAMS& args) {
  if (args.cArgs == 2) return ScriptArgument(args, 0);
  if (args.cArgs > 0 && args.rgvarg) return ArgumentText(args.rgvarg[0]);
  return {};
}

// Whether a guest page may make call `id` with `args`.
bool GuestMay(const BridgeGuest& guest, DISPID id, const DISPPARAMS& args) {
  if (id == kDispApiClose) return guest.apiClose;
  if (id != kDispWdJapi) return false;
  switch (MatchJapiCommand(JapiCommandText(args))) {
    case JapiCommand::GetApiVersion:
    case JapiCommand::GetClientVersion:
      return true;
    case JapiCommand::ClosedBox:
      return guest.closedBox;
    case JapiCommand::DialogBoxTopInfo:
      return guest.topInfo;
    default:
      return false;
  }
}
}  // namespace

HRESULT CJSDispatch::Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, IServiceProvider* caller) {
  if (id < kDispApiJihuo || id > kDispApiClose) return E_NOTIMPL;
  if (!(flags & DISPATCH_METHOD)) {
    // Reading a name (a feature check such as "typeof external.API_success")
    // finds a callable member and runs nothing.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (result) {
      VariantInit(result);
      result->vt = VT_DISPATCH;
      result->pdispVal = static_cast<IDispatchEx*>(this);
      AddRef();
    }
    return S_OK;
  }
  const DISPPARAMS none{};
  const DISPPARAMS& args = params ? *params : none;
  BridgeGuest guest;
  switch (CallerKind(caller, &guest)) {
    case Caller::kStranger:
      return E_ACCESSDENIED;
    case Caller::kGuest:
      if (!GuestMay(guest, id, args)) {
        LogWarn(L"bridge call refused: a guest page of this window may not make it");
        return E_ACCESSDENIED;
      }
      break;
    case Caller::kTrusted:
      break;
  }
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
      case kDispOpenGameWindowNew: {
        // The fourth script argument is not read.
        std::wstring gameUrl = ScriptArgument(args, 0);
        if (!IsBrowserAddress(gameUrl)) return RefuseAddress(L"OpenGameWindowNew");
        if (m_pTarget) {
          m_pTarget->OnOpenGameWindowNew(std::move(gameUrl), ScriptArgument(args, 1), ScriptArgument(args, 2), 0);
        }
        break;
      }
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
  const std::wstring command = JapiCommandText(args);
  const std::wstring parameter = args.cArgs == 2 ? ScriptArgument(args, 1) : std::wstring();

  IJSDispatch* t = m_pTarget;
  switch (MatchJapiCommand(command)) {
    case JapiCommand::GetApiVersion:
      return SetTextResult(result, kApiVersion);
    case JapiCommand::GetClientVersion:
      return SetTextResult(result, kClientVersion);
    case JapiCommand::OpenGame:
      if (!IsBrowserAddress(SplitOpenGameParameter(parameter).gameUrl)) return RefuseAddress(L"OpenGame");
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
      // Any web address: pay pages live on the provider's host (the pay
      // window lets that origin close it); an empty one clears it.
      if (!parameter.empty() && !IsBrowserAddress(parameter)) return RefuseAddress(L"openPay");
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
