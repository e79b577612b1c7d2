/*
 * Builds the script-visible window, location and key-event objects. Each resolves names through a
 * DispName table and LookUpNames, then dispatches Invoke on the DISPID with a switch; IsPut tells
 * property assignment apart from reads and calls. Navigation requests are resolved against the
 * document's current URL and passed to the document's host, and are ignored when the document has
 * no host. setTimeout keeps each callback VARIANT in m_timers under the host's timer id until
 * TakeTimer, clearTimeout or Detach removes it. Invoke catches every C++ exception and returns
 * E_UNEXPECTED, so none crosses the COM boundary.
 */
#include "ScriptWindow.h"

#include <algorithm>
#include <cwchar>

#include "HtmlDocument.h"
#include "Journal.h"
#include "UrlParts.h"

using Microsoft::WRL::ComPtr;

namespace {
// Numbering starts at 1 because DISPID_VALUE is 0 and is handled on its own. Location and window
// reuse the same numbers, which is harmless because each object looks names up only in its own
// table.
enum : DISPID {
  kHref = 1,
  kProtocol,
  kHost,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kReload,
  kAssign,
  kReplace,
  kToString,
};

const DispName kLocationNames[] = {
    {L"href", kHref},     {L"protocol", kProtocol}, {L"host", kHost},       {L"hostname", kHostname},
    {L"port", kPort},     {L"pathname", kPathname}, {L"search", kSearch},   {L"hash", kHash},
    {L"reload", kReload}, {L"assign", kAssign},     {L"replace", kReplace}, {L"toString", kToString},
};

enum : DISPID {
  kExternal = 1,
  kDocument,
  kLocation,
  kOpen,
  kClose,
  kOnLoad,
  kAlert,
  kSelf,
  kNavigate,
  kSetTimeout,
  kClearTimeout,
  kTop,
  kOnKeyDown,
};

// Aliases share an id: "window" and "self" both give kSelf, and "top" and "parent" both give kTop.
const DispName kWindowNames[] = {
    {L"external", kExternal},
    {L"document", kDocument},
    {L"location", kLocation},
    {L"open", kOpen},
    {L"close", kClose},
    {L"onload", kOnLoad},
    {L"onkeydown", kOnKeyDown},
    {L"alert", kAlert},
    {L"window", kSelf},
    {L"self", kSelf},
    {L"top", kTop},
    {L"parent", kTop},
    {L"navigate", kNavigate},
    {L"setTimeout", kSetTimeout},
    {L"clearTimeout", kClearTimeout},
};

std::wstring UrlPart(const std::wstring& url, DISPID part) {
  const std::optional<UrlParts> parts = SplitUrl(url);
  if (!parts) return part == kProtocol ? SchemeOf(url) + L":" : std::wstring();
  switch (part) {
    case kProtocol:
      return parts->scheme + L":";
    case kHost:
      return parts->host;
    case kHostname:
      return parts->hostname;
    case kPort:
      return parts->port;
    case kPathname:
      return parts->path;
    case kSearch:
      return parts->query;
    case kHash:
      return parts->fragment;
    default:
      return url;
  }
}
}  // namespace

namespace {
// The event object handed to onkeydown handlers. "keyCode" and "which" share id 1, and type is
// always "keydown".
class CScriptKeyEvent final : public DispatchObject<IDispatch> {
 public:
  CScriptKeyEvent(long keyCode, bool shift) : m_keyCode(keyCode), m_shift(shift) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    static const DispName kNames[] = {{L"keyCode", 1}, {L"which", 1}, {L"shiftKey", 2}, {L"type", 3}};
    return LookUpNames(kNames, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // Flags are ignored, so reads, calls and assignments all return the stored value.
    switch (id) {
      case 1:
        return ReturnNumber(result, m_keyCode);
      case 2:
        return ReturnBool(result, m_shift);
      case 3:
        return ReturnText(result, L"keydown");
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  ~CScriptKeyEvent() override = default;
  long m_keyCode;
  bool m_shift;
};
}  // namespace

ComPtr<IDispatch> MakeKeyEvent(long keyCode, bool shift) {
  ComPtr<IDispatch> event;
  event.Attach(new CScriptKeyEvent(keyCode, shift));
  return event;
}

// The ComPtr takes its own reference, so the location keeps the document alive.
CScriptLocation::CScriptLocation(CHtmlDocument* document) : m_document(document) {}

HRESULT CScriptLocation::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

HRESULT CScriptLocation::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return LookUpNames(kLocationNames, names, count, ids);
}

HRESULT CScriptLocation::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                UINT*) {
  try {
    const DispArgs args(params);
    PageHost* host = m_document->Host();
    const std::wstring& url = m_document->Url();
    switch (id) {
      case DISPID_VALUE:
      case kToString:
      case kHref:
        if (IsPut(flags)) {
          if (host) host->NavigateFromPage(ResolveUrl(url, args.TextOr(0)));
          return S_OK;
        }
        return ReturnText(result, url);
      case kAssign:
      case kReplace:
        if (host) host->NavigateFromPage(ResolveUrl(url, args.TextOr(0)));
        return S_OK;
      case kReload:
        if (host) host->NavigateFromPage(url);
        return S_OK;
      case kProtocol:
      case kHost:
      case kHostname:
      case kPort:
      case kPathname:
      case kSearch:
      case kHash:
        return ReturnText(result, UrlPart(url, id));
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The document is given this same location object through SetLocation.
CScriptWindow::CScriptWindow(CHtmlDocument* document) : m_document(document) {
  m_location.Attach(new CScriptLocation(document));
  document->SetLocation(m_location.Get());
}

CScriptWindow::~CScriptWindow() { Detach(); }

// The handlers and `top` may be script functions, which hold the engine; the engine holds the
// site, and the site holds this window. Releasing them here breaks that loop. Each pending timer
// is also stopped with the host and its callback freed. The containers are emptied, so a second
// call, such as the one from the destructor, finds nothing left to do.
void CScriptWindow::Detach() {
  m_onload.Reset();
  m_onkeydown.Reset();
  m_top.Reset();
  PageHost* host = m_document->Host();
  for (auto& [timer, callback] : m_timers) {
    if (host) host->StopTimer(timer);
    VariantClear(&callback);
  }
  m_timers.clear();
}

// The VARIANT is copied bit for bit and the map entry is erased without VariantClear, so the
// caller must clear the result. An unknown id, such as one that has already fired or been cleared,
// gives VT_EMPTY.
VARIANT CScriptWindow::TakeTimer(UINT_PTR timer) {
  VARIANT callback;
  VariantInit(&callback);
  const auto found = m_timers.find(timer);
  if (found == m_timers.end()) return callback;
  callback = found->second;  // ownership moves to the caller
  m_timers.erase(found);
  return callback;
}

HRESULT CScriptWindow::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

HRESULT CScriptWindow::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return LookUpNames(kWindowNames, names, count, ids);
}

HRESULT CScriptWindow::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                              UINT*) {
  try {
    return Member(id, flags, params, result);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT CScriptWindow::Member(DISPID id, WORD flags, const DISPPARAMS* params, VARIANT* result) {
  const DispArgs args(params);
  PageHost* host = m_document->Host();
  switch (id) {
    case kExternal: {
      // Without a host, script sees null for external.
      ComPtr<IDispatch> external = host ? host->External() : nullptr;
      return ReturnDispatch(result, external.Get());
    }
    case kDocument:
      return ReturnDispatch(result, static_cast<IHTMLDocument2*>(m_document.Get()));
    case kLocation:
      // `window.location = "x"` navigates just like setting location.href.
      if (IsPut(flags)) {
        if (host) host->NavigateFromPage(ResolveUrl(m_document->Url(), args.TextOr(0)));
        return S_OK;
      }
      return ReturnDispatch(result, m_location.Get());
    case kNavigate:
      if (host) host->NavigateFromPage(ResolveUrl(m_document->Url(), args.TextOr(0)));
      return S_OK;
    case kOpen:
      if (host) host->OpenFromPage(ResolveUrl(m_document->Url(), args.TextOr(0)));
      // The host is asked to open the resolved URL, but script always gets null back instead of a
      // window object.
      return ReturnDispatch(result, nullptr);
    case kClose:
      if (host) host->CloseFromPage();
      return S_OK;
    case kOnLoad:
      if (IsPut(flags)) {
        // The handler is kept only so the host can call it later through OnLoad; reading the
        // property back returns the same object.
        m_onload = args.Dispatch(0);
        return S_OK;
      }
      return ReturnDispatch(result, m_onload.Get());
    case kOnKeyDown:
      if (IsPut(flags)) {
        m_onkeydown = args.Dispatch(0);
        return S_OK;
      }
      return ReturnDispatch(result, m_onkeydown.Get());
    case kAlert:
      Journal(L"alert " + args.TextOr(0));
      return S_OK;
    case kSelf:
      return ReturnDispatch(result, this);
    case kTop:
      // m_top is set only for a frame's window through SetTop; otherwise top and parent are this
      // window.
      return ReturnDispatch(result, m_top ? m_top.Get() : static_cast<IDispatch*>(this));
    case kSetTimeout: {
      // A function argument is kept by VariantCopy, which takes a reference. Any other value is
      // turned into text and kept as a BSTR, to be run as script when the timer fires.
      const VARIANT* callback = args.At(0);
      if (!host || !callback) return ReturnNumber(result, 0);
      VARIANT kept;
      VariantInit(&kept);
      if (callback->vt == VT_DISPATCH) {
        VariantCopy(&kept, const_cast<VARIANT*>(callback));
      } else {
        kept.vt = VT_BSTR;
        kept.bstrVal = MakeBstr(args.TextOr(0));
      }
      const std::optional<std::wstring> delay = args.Text(1);
      // The delay is read as base-10 text, and a negative or missing value becomes 0: "250" gives
      // 250, while "-5" and "abc" give 0.
      const UINT_PTR timer =
          host->StartTimer(delay ? static_cast<UINT>(std::max(0L, std::wcstol(delay->c_str(), nullptr, 10))) : 0);
      // A zero id means the host could not start a timer, so the kept callback is freed and script
      // gets 0.
      if (timer == 0) {
        VariantClear(&kept);
        return ReturnNumber(result, 0);
      }
      m_timers[timer] = kept;
      // The id goes back to script as a number, and clearTimeout parses that number back from its
      // text.
      return ReturnNumber(result, static_cast<long>(timer));
    }
    case kClearTimeout: {
      // A missing argument parses as 0. setTimeout never stores id 0, so that case finds nothing
      // and does nothing.
      const UINT_PTR timer = static_cast<UINT_PTR>(std::wcstoul(args.TextOr(0, L"0").c_str(), nullptr, 10));
      VARIANT callback = TakeTimer(timer);
      // The host timer is stopped only when the id belonged to this page, that is, when TakeTimer
      // found a callback.
      if (callback.vt != VT_EMPTY && host) host->StopTimer(timer);
      VariantClear(&callback);
      return S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}
