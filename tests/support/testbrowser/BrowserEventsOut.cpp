/*
 * Builds the argument lists of the DWebBrowserEvents2 events and raises them through a
 * CEventPoint. Each function keeps its strings and numbers in Value locals, which free themselves
 * on return, and hands sinks VARIANTs that point at those locals by reference, so a sink can read
 * or replace them during the call. Arguments go last first, so each array starts with the event's
 * last parameter and ends with the browser. The functions that have a Cancel slot return whatever
 * the sinks left in it.
 */
#include "BrowserEventsOut.h"

#include <exdispid.h>

#include "DispatchSupport.h"

namespace {
// A VARIANT that frees what it holds.
struct Value {
  // Owned by the Value: a BSTR stored here is freed by VariantClear in the destructor, so copies
  // and assignment are deleted to keep it from being freed twice.
  VARIANT v;
  Value() { VariantInit(&v); }
  explicit Value(const std::wstring& text) : Value() {
    v.vt = VT_BSTR;
    v.bstrVal = MakeBstr(text);
  }
  explicit Value(long number) : Value() {
    v.vt = VT_I4;
    v.lVal = number;
  }
  ~Value() { VariantClear(&v); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
};

// The returned VARIANT owns nothing; it only points at value.v. The Value must outlive the Fire
// call, and the reference must never be cleared.
VARIANT ByRef(Value& value) {
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &value.v;
  return ref;
}

// A sink sets Cancel by writing through this pointer, so the caller sees the change in its local
// flag after Fire returns.
VARIANT BoolRef(VARIANT_BOOL* flag) {
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_BOOL;
  ref.pboolVal = flag;
  return ref;
}

// No reference is added and none is released, so `object` must stay alive for the length of the
// event.
VARIANT Dispatch(IDispatch* object) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_DISPATCH;
  value.pdispVal = object;  // borrowed for the call
  return value;
}
}  // namespace

bool FireBeforeNavigate2(CEventPoint& point, IDispatch* browser, const std::wstring& url, long flags,
                         const std::wstring& targetFrame, const VARIANT* postData, const std::wstring& headers) {
  Value urlValue(url);
  Value flagsValue(flags);
  Value frameValue(targetFrame);
  Value postValue;
  // The caller's post data is copied into a local, so anything a sink writes to it never reaches
  // the caller's VARIANT.
  if (postData) VariantCopy(&postValue.v, const_cast<VARIANT*>(postData));
  Value headersValue(headers);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // The order is reversed from the event's parameters (pDisp, URL, Flags, TargetFrameName,
  // PostData, Headers, Cancel), so args[0] is Cancel and args[6] is the browser.
  VARIANT args[7] = {BoolRef(&cancel),        ByRef(headersValue), ByRef(postValue), ByRef(frameValue),
                     ByRef(flagsValue),       ByRef(urlValue),     Dispatch(browser)};
  point.Fire(DISPID_BEFORENAVIGATE2, args, 7);
  return cancel != VARIANT_FALSE;
}

void FireNavigateComplete2(CEventPoint& point, IDispatch* browser, const std::wstring& url) {
  Value urlValue(url);
  VARIANT args[2] = {ByRef(urlValue), Dispatch(browser)};
  point.Fire(DISPID_NAVIGATECOMPLETE2, args, 2);
}

void FireDocumentComplete(CEventPoint& point, IDispatch* browser, const std::wstring& url) {
  Value urlValue(url);
  VARIANT args[2] = {ByRef(urlValue), Dispatch(browser)};
  point.Fire(DISPID_DOCUMENTCOMPLETE, args, 2);
}

void FireTitleChange(CEventPoint& point, const std::wstring& title) {
  Value text(title);
  // Title is the only argument, and it is passed by value rather than by reference.
  point.Fire(DISPID_TITLECHANGE, &text.v, 1);
}

bool FireNavigateError(CEventPoint& point, IDispatch* browser, const std::wstring& url, long status) {
  Value urlValue(url);
  // The frame-name argument is always an empty string.
  Value frameValue(std::wstring{});
  Value statusValue(status);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // Reversed from (pDisp, URL, Frame, StatusCode, Cancel).
  VARIANT args[5] = {BoolRef(&cancel), ByRef(statusValue), ByRef(frameValue), ByRef(urlValue), Dispatch(browser)};
  point.Fire(DISPID_NAVIGATEERROR, args, 5);
  return cancel != VARIANT_FALSE;
}

bool FireWindowClosing(CEventPoint& point, bool childWindow) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  // VT_BOOL holds no resource, so this local needs no VariantClear.
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_BOOL;
  child.boolVal = childWindow ? VARIANT_TRUE : VARIANT_FALSE;
  VARIANT args[2] = {BoolRef(&cancel), child};
  point.Fire(DISPID_WINDOWCLOSING, args, 2);
  return cancel != VARIANT_FALSE;
}

NewWindowAnswer FireNewWindow3(CEventPoint& point, DWORD flags, const std::wstring& urlContext,
                               const std::wstring& url) {
  IDispatch* browser = nullptr;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  Value urlValue(url);
  Value contextValue(urlContext);
  Value flagsValue(static_cast<long>(flags));
  VARIANT ppDisp;
  VariantInit(&ppDisp);
  ppDisp.vt = VT_BYREF | VT_DISPATCH;
  ppDisp.ppdispVal = &browser;
  // Reversed from (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl). The first three entries are
  // shallow copies of the Values, so the BSTRs stay owned by those Values and are freed only once,
  // by them.
  VARIANT args[5] = {urlValue.v, contextValue.v, flagsValue.v, BoolRef(&cancel), ppDisp};
  point.Fire(DISPID_NEWWINDOW3, args, 5);
  NewWindowAnswer answer;
  answer.cancel = cancel != VARIANT_FALSE;
  // Attach adopts the pointer without an AddRef. If no sink stores a browser, the answer's browser
  // stays null.
  answer.browser.Attach(browser);  // the host's reference is ours to release
  return answer;
}
