#pragma once

#include <wrl/client.h>

#include <map>
#include <string>

#include "DispatchSupport.h"

class CHtmlDocument;

// The event a key handler is called with: keyCode, shiftKey and type.
Microsoft::WRL::ComPtr<IDispatch> MakeKeyEvent(long keyCode, bool shift);

// The page's location object: the parts of the document's URL, and
// navigation when script sets href or calls assign/replace/reload.
class CScriptLocation final : public DispatchObject<IDispatch> {
 public:
  explicit CScriptLocation(CHtmlDocument* document);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

 private:
  ~CScriptLocation() override = default;
  Microsoft::WRL::ComPtr<CHtmlDocument> m_document;
};

// The script's global object "window": external (what the host site hands
// out), document, location, open, close, onload, onkeydown, setTimeout/clearTimeout,
// top and parent (itself, or the page's window in a frame) and alert
// (journalled only). Pages cannot hang names of their own on it: global variables and
// functions live in the script engine.
class CScriptWindow final : public DispatchObject<IDispatch> {
 public:
  explicit CScriptWindow(CHtmlDocument* document);

  // The function the page left in window.onload; null when none.
  Microsoft::WRL::ComPtr<IDispatch> OnLoad() const { return m_onload; }
  // The function the page left in window.onkeydown; null when none.
  Microsoft::WRL::ComPtr<IDispatch> OnKeyDown() const { return m_onkeydown; }
  // What setTimeout left for this timer (a function, or script text as a
  // BSTR), removed; empty when the timer is not this page's.
  VARIANT TakeTimer(UINT_PTR timer);
  // A frame's window: `top` and `parent` name the page's window.
  void SetTop(IDispatch* top) { m_top = top; }
  // Lets go of everything script put here (functions hold the engine).
  void Detach();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

 private:
  ~CScriptWindow() override;
  HRESULT Member(DISPID id, WORD flags, const DISPPARAMS* params, VARIANT* result);

  Microsoft::WRL::ComPtr<CHtmlDocument> m_document;
  Microsoft::WRL::ComPtr<IDispatch> m_location;
  Microsoft::WRL::ComPtr<IDispatch> m_onload;
  Microsoft::WRL::ComPtr<IDispatch> m_onkeydown;
  Microsoft::WRL::ComPtr<IDispatch> m_top;  // null: this window is the top
  std::map<UINT_PTR, VARIANT> m_timers;
};
