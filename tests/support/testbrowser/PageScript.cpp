/*
 * Hosts one page's JScript engine through Active Scripting. Start builds a CScriptSite that holds
 * the window, creates the engine by ProgID, joins it to the site, adds "window" as a global named
 * item and connects the engine; the engine then fetches the window from the site by name. Run
 * executes blocks of page text, and Procedure compiles handler text into a function object that
 * CallScriptFunction invokes with an optional `this` and one argument. Close shuts the engine down
 * before detaching the site, so the window reference is dropped even if the engine still holds the
 * site.
 */
#include "PageScript.h"

#include <dispex.h>

#include "DispatchSupport.h"
#include "Journal.h"

using Microsoft::WRL::ComPtr;

// The engine's site: hands out the window and reports errors.
class CScriptSite final : public IActiveScriptSite {
 public:
  // Balanced by UnlockModule in the private destructor, so the count stays raised while any
  // reference to the site lives.
  explicit CScriptSite(IDispatch* window) : m_window(window) { LockModule(); }
  CScriptSite(const CScriptSite&) = delete;
  CScriptSite& operator=(const CScriptSite&) = delete;

  // Drops only the window; the site object itself lives on while the engine holds it, and from
  // then on GetItemInfo reports the name as missing.
  void Detach() { m_window.Reset(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only IUnknown and IActiveScriptSite are offered; every other site interface the engine asks
    // for gets E_NOINTERFACE.
    if (riid != IID_IUnknown && riid != IID_IActiveScriptSite) return E_NOINTERFACE;
    *out = static_cast<IActiveScriptSite*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = InterlockedDecrement(&m_refs);
    // The count starts at 1 (see m_refs), so the Attach in Start owns the first reference and its
    // Reset in Close can bring the count to zero.
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

  HRESULT STDMETHODCALLTYPE GetLCID(LCID*) override { return E_NOTIMPL; }
  // Answers only for the named item "window" added in Start; any other name, or any call after
  // Detach, gets TYPE_E_ELEMENTNOTFOUND. A requested ITypeInfo is left null even when S_OK is
  // returned.
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override {
    if (item) *item = nullptr;
    if (info) *info = nullptr;
    if (!name || lstrcmpW(name, L"window") != 0 || !m_window) return TYPE_E_ELEMENTNOTFOUND;
    if ((mask & SCRIPTINFO_IUNKNOWN) && item) {
      // The caller receives an owned reference, so it is counted before the raw pointer is handed
      // out.
      m_window->AddRef();
      *item = m_window.Get();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR* version) override {
    if (version) *version = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override {
    EXCEPINFO info{};
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    if (error) {
      error->GetExceptionInfo(&info);
      error->GetSourcePosition(&context, &line, &column);
    }
    // The reported line is zero-based, hence the +1: an error on the script's first line is
    // journalled as "ScriptError 1: ...".
    Journal(L"ScriptError " + std::to_wstring(line + 1) + L": " +
            (info.bstrDescription ? std::wstring(info.bstrDescription) : std::wstring(L"(no description)")));
    // SysFreeString ignores null, so fields left empty when there was no error object or
    // GetExceptionInfo failed need no checks.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

 private:
  ~CScriptSite() { UnlockModule(); }

  LONG m_refs = 1;
  ComPtr<IDispatch> m_window;
};

// The && chain stops at the first failed step. The order matters: the site must be set before
// InitNew, and "window" must be added before the engine is connected, so that global names resolve
// through GetItemInfo. On any failure Close releases whatever was made and detaches the site, and
// null is returned.
std::unique_ptr<CPageScript> CPageScript::Start(IDispatch* window) {
  std::unique_ptr<CPageScript> script(new CPageScript);
  // Attach rather than assignment, because the new site already carries its one starting
  // reference.
  script->m_site.Attach(new CScriptSite(window));
  CLSID jscript{};
  const bool ok =
      SUCCEEDED(CLSIDFromProgID(L"JScript", &jscript)) &&
      SUCCEEDED(CoCreateInstance(jscript, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&script->m_engine))) &&
      SUCCEEDED(script->m_engine.As(&script->m_parse)) &&
      SUCCEEDED(script->m_engine->SetScriptSite(script->m_site.Get())) && SUCCEEDED(script->m_parse->InitNew()) &&
      SUCCEEDED(script->m_engine->AddNamedItem(L"window", SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS)) &&
      SUCCEEDED(script->m_engine->SetScriptState(SCRIPTSTATE_CONNECTED));
  if (!ok) {
    script->Close();
    return nullptr;
  }
  return script;
}

CPageScript::~CPageScript() { Close(); }

bool CPageScript::Run(const std::wstring& code) {
  // m_parse is null only after Close, because Start hands out no object whose setup failed.
  if (!m_parse) return false;
  EXCEPINFO info{};
  // A throw or parse error fills `info` and is also reported through OnScriptError, which journals
  // it. Here the strings are only freed.
  const HRESULT hr =
      m_parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE, nullptr, &info);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  return SUCCEEDED(hr);
}

ComPtr<IDispatch> CPageScript::Procedure(const std::wstring& code) {
  ComPtr<IActiveScriptParseProcedure2> procedures;
  ComPtr<IDispatch> function;
  // The procedure interface is queried on each call rather than kept; after Close, m_engine is
  // null and no function is made.
  if (!m_engine || FAILED(m_engine.As(&procedures))) return nullptr;
  if (FAILED(procedures->ParseProcedureText(
          code.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
          SCRIPTPROC_HOSTMANAGESSOURCE | SCRIPTPROC_IMPLICIT_THIS | SCRIPTPROC_IMPLICIT_PARENTS, &function))) {
    return nullptr;
  }
  return function;
}

// Every step checks for null or resets, so repeated calls and calls after a failed Start do
// nothing harmful.
void CPageScript::Close() {
  if (m_engine) m_engine->Close();
  m_parse.Reset();
  m_engine.Reset();
  if (m_site) m_site->Detach();
  m_site.Reset();
}

// A null function counts as success, so a missing handler never cancels anything.
bool CallScriptFunction(IDispatch* function, IDispatch* self, IDispatch* argument) {
  if (!function) return true;
  // Named arguments come first: `this`, then the one positional argument.
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  DISPID named = DISPID_THIS;
  DISPPARAMS params{nullptr, nullptr, 0, 0};
  UINT count = 0;
  // Both set: args[0] is `this` (named DISPID_THIS) and args[1] is the argument, with count 2 and
  // one named. Only the argument: it sits in args[0] with no named slot. Neither: params stays all
  // null and zero.
  if (self) {
    args[count].vt = VT_DISPATCH;
    // The pointers are borrowed for the call only: they are not AddRef'd, so args is never
    // VariantClear'd.
    args[count].pdispVal = self;
    ++count;
  }
  if (argument) {
    args[count].vt = VT_DISPATCH;
    args[count].pdispVal = argument;
    ++count;
  }
  if (count > 0) params = DISPPARAMS{args, self ? &named : nullptr, count, self ? 1u : 0u};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info{};
  HRESULT hr =
      function->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &info, nullptr);
  // DISP_E_EXCEPTION means the handler threw; other failures are not journalled, but they still
  // make the result false.
  if (hr == DISP_E_EXCEPTION) {
    Journal(L"ScriptError " +
            (info.bstrDescription ? std::wstring(info.bstrDescription) : std::wstring(L"in a handler")));
  }
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
  // Only a real boolean false cancels; a function returning 0, null or undefined still counts as
  // success.
  const bool returnedFalse = result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE;
  VariantClear(&result);
  return SUCCEEDED(hr) && !returnedFalse;
}
