/*
 * Turns the browser control's DWebBrowserEvents2 dispatch calls into typed virtual calls. Invoke
 * checks the arguments, holds a reference for the call and hands them to Dispatch, which picks the
 * event by DISPID, converts each VARIANT with the helpers here and calls the handler. Cancel flags
 * go through WithCancel so the handler's choice is written back to the control. Navigation errors
 * are only logged. ConnectBrowserEvents creates a sink, has the host advise it and drops its own
 * reference.
 */
#include "BrowserEvents.h"

#include <exdisp.h>
#include <exdispid.h>

#include <cwchar>

#include "ControlHost.h"
#include "Log.h"

namespace {
// The value behind a by-reference variant (the browser passes most of its
// arguments as VT_BYREF | VT_VARIANT).
const VARIANT* Deref(const VARIANT& arg) {
  // Follows nested by-reference variants; a null inner pointer stops the walk at the by-reference
  // variant itself.
  const VARIANT* v = &arg;
  while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  return v;
}

std::wstring TextOf(const VARIANT& arg) {
  const VARIANT* v = Deref(arg);
  // Lengths come from SysStringLen, so embedded NULs survive; a null BSTR reads as empty.
  if (v->vt == VT_BSTR) return v->bstrVal ? std::wstring(v->bstrVal, SysStringLen(v->bstrVal)) : std::wstring();
  if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal && *v->pbstrVal) {
    return std::wstring(*v->pbstrVal, SysStringLen(*v->pbstrVal));
  }
  VARIANT text;
  VariantInit(&text);
  std::wstring result;
  // Any other type is converted into a local copy; failure leaves the result empty, and
  // VariantClear frees the converted string.
  if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(v), 0, VT_BSTR)) && text.bstrVal) {
    result.assign(text.bstrVal, SysStringLen(text.bstrVal));
  }
  VariantClear(&text);
  return result;
}

long NumberOf(const VARIANT& arg) {
  const VARIANT* v = Deref(arg);
  VARIANT number;
  VariantInit(&number);
  long result = 0;
  // A failed conversion reads as 0, so a missing or odd flags argument means no flags.
  if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(v), 0, VT_I4))) result = number.lVal;
  VariantClear(&number);
  return result;
}

IDispatch* DispatchOf(const VARIANT& arg) {
  const VARIANT* v = Deref(arg);
  // The pointer is borrowed from the argument: no reference is added.
  if (v->vt == VT_DISPATCH) return v->pdispVal;
  if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal) return *v->ppdispVal;
  return nullptr;
}

// Only a direct VT_BYREF|VT_BOOL is a writable target; no by-reference chain is followed here.
VARIANT_BOOL* BoolRefOf(VARIANT& arg) { return arg.vt == (VT_BYREF | VT_BOOL) ? arg.pboolVal : nullptr; }

bool BoolOf(const VARIANT& arg) {
  const VARIANT* v = Deref(arg);
  if (v->vt == VT_BOOL) return v->boolVal != VARIANT_FALSE;
  if (v->vt == (VT_BYREF | VT_BOOL) && v->pboolVal) return *v->pboolVal != VARIANT_FALSE;
  // Other types fall back to number conversion, nonzero meaning true.
  return NumberOf(*v) != 0;
}

// Calls the handler with a cancel flag read from and written back to the
// argument; an argument that is not a writable BOOL is left alone.
template <typename Call>
void WithCancel(VARIANT& arg, Call call) {
  VARIANT_BOOL* target = BoolRefOf(arg);
  // Starting from the control's current value means a handler that leaves cancel alone changes
  // nothing.
  bool cancel = target && *target != VARIANT_FALSE;
  call(cancel);
  if (target) *target = cancel ? VARIANT_TRUE : VARIANT_FALSE;
}
}  // namespace

// The defaults do nothing, so an event a window does not override is ignored.
void CBrowserEvents::OnTitleChange(UINT, const std::wstring&) {}
void CBrowserEvents::OnBeforeNavigate2(UINT, IDispatch*, const std::wstring&, long, const std::wstring&,
                                       const VARIANT*, const std::wstring&, bool&) {}
void CBrowserEvents::OnNavigateComplete2(UINT, IDispatch*, const std::wstring&) {}
void CBrowserEvents::OnDocumentComplete(UINT, IDispatch*, const std::wstring&) {}
void CBrowserEvents::OnWindowClosing(UINT, bool, bool&) {}
void CBrowserEvents::OnNewWindow3(UINT, IDispatch**, bool&, DWORD, const std::wstring&, const std::wstring&) {}

// The reference count starts at 1, owned by the creator.
CBrowserEventSink::CBrowserEventSink(CBrowserEvents* handler, UINT id) : m_pHandler(handler), m_nId(id) {}

HRESULT CBrowserEventSink::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Every accepted interface is answered with the one IDispatch pointer, since all events arrive
  // through Invoke.
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG CBrowserEventSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }

ULONG CBrowserEventSink::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  // The returned count is the local value; the object may already be deleted.
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// No type information is offered; the control calls Invoke by DISPID, so GetIDsOfNames is not
// needed.
HRESULT CBrowserEventSink::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CBrowserEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CBrowserEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT CBrowserEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  // A nonzero count with no argument array is rejected before any index is read.
  if (!params || (params->cArgs > 0 && !params->rgvarg)) return E_INVALIDARG;
  AddRef();  // a handler may tear the control down, which drops the sink
  try {
    Dispatch(id, *params);
  } catch (...) {
    // No exception may cross back into the control.
  }
  Release();
  // S_OK is returned whether or not the event was handled or threw.
  return S_OK;
}

void CBrowserEventSink::Dispatch(DISPID id, DISPPARAMS& params) {
  // Arguments arrive last first: element 0 is the event's last parameter.
  if (!m_pHandler) return;
  // A sink made with a null handler swallows every event.
  VARIANT* a = params.rgvarg;
  const UINT n = params.cArgs;
  CBrowserEvents& h = *m_pHandler;
  switch (id) {
    case DISPID_TITLECHANGE:
      if (n >= 1) h.OnTitleChange(m_nId, TextOf(a[0]));
      break;
    case DISPID_BEFORENAVIGATE2:
      // The seven parameters pDisp, URL, Flags, TargetFrameName, PostData, Headers and Cancel
      // arrive reversed: a[6] is pDisp, a[0] is Cancel.
      if (n >= 7) {
        const std::wstring url = TextOf(a[5]);
        const long flags = NumberOf(a[4]);
        const std::wstring frame = TextOf(a[3]);
        const std::wstring headers = TextOf(a[1]);
        WithCancel(a[0], [&](bool& cancel) {
          // Post data is passed as the dereferenced variant, unconverted.
          h.OnBeforeNavigate2(m_nId, DispatchOf(a[6]), url, flags, frame, Deref(a[2]), headers, cancel);
        });
      }
      break;
    case DISPID_NAVIGATECOMPLETE2:
      if (n >= 2) h.OnNavigateComplete2(m_nId, DispatchOf(a[1]), TextOf(a[0]));
      break;
    case DISPID_DOCUMENTCOMPLETE:
      if (n >= 2) h.OnDocumentComplete(m_nId, DispatchOf(a[1]), TextOf(a[0]));
      break;
    case DISPID_WINDOWCLOSING:
      if (n >= 2) {
        const bool child = BoolOf(a[1]);
        WithCancel(a[0], [&](bool& cancel) { h.OnWindowClosing(m_nId, child, cancel); });
      }
      break;
    case DISPID_NEWWINDOW3:
      if (n >= 5) {
        // The slot is not dereferenced, so a handler can write a new window's dispatch pointer
        // straight back into the control's argument.
        IDispatch** ppDisp = a[4].vt == (VT_BYREF | VT_DISPATCH) ? a[4].ppdispVal : nullptr;
        const DWORD flags = static_cast<DWORD>(NumberOf(a[2]));
        const std::wstring context = TextOf(a[1]);
        const std::wstring url = TextOf(a[0]);
        // Parameters ppDisp, Cancel, dwFlags, bstrUrlContext and bstrUrl sit at a[4] down to a[0].
        WithCancel(a[3], [&](bool& cancel) { h.OnNewWindow3(m_nId, ppDisp, cancel, flags, context, url); });
      }
      break;
    case DISPID_NAVIGATEERROR:
      // Only logged: the control shows its own error page.
      if (n >= 5) {
        // HTTP statuses read as numbers, the control's own failures as HRESULTs.
        const long status = NumberOf(a[1]);
        wchar_t statusText[16];
        // Negative values print as eight hex digits; 404 prints as "404".
        swprintf(statusText, 16, status < 0 ? L"0x%08lX" : L"%ld", status);
        // The URL at a[3] goes through AddressForLog so user part, query and fragment stay out of
        // the log; the cancel argument is not touched.
        LogWarn(std::wstring(L"navigation error ") + statusText + L" for " + AddressForLog(TextOf(a[3])) +
                L" in browser " + std::to_wstring(m_nId));
      }
      break;
    default:
      break;
  }
}

bool ConnectBrowserEvents(CControlHost& host, CBrowserEvents* handler, UINT id) {
  // The sink starts with the one reference this function owns.
  auto* sink = new CBrowserEventSink(handler, id);
  const bool connected = host.Advise(DIID_DWebBrowserEvents2, sink);
  sink->Release();  // the host and the control hold it now, or nobody does
  return connected;
}
