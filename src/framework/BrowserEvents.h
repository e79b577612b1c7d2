#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

class CControlHost;

// Typed handlers for the browser control's DWebBrowserEvents2 events; a
// hosting window overrides those it uses. `id` is the control identifier
// the sink was connected with. Cancel arguments are written back to the
// control when the handler returns.
class CBrowserEvents {
 public:
  virtual void OnTitleChange(UINT id, const std::wstring& text);
  virtual void OnBeforeNavigate2(UINT id, IDispatch* disp, const std::wstring& url, long flags,
                                 const std::wstring& targetFrame, const VARIANT* postData,
                                 const std::wstring& headers, bool& cancel);
  virtual void OnNavigateComplete2(UINT id, IDispatch* disp, const std::wstring& url);
  virtual void OnDocumentComplete(UINT id, IDispatch* disp, const std::wstring& url);
  virtual void OnWindowClosing(UINT id, bool isChildWindow, bool& cancel);
  virtual void OnNewWindow3(UINT id, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& urlContext,
                            const std::wstring& url);

 protected:
  ~CBrowserEvents() = default;
};

// The DWebBrowserEvents2 sink: a dispatch interface that unpacks the
// arguments of the events above and calls the handler. The control host
// disconnects it first thing at tear-down, so the handler (the hosting
// window) is never called once the control is being taken apart.
class CBrowserEventSink final : public IDispatch {
 public:
  CBrowserEventSink(CBrowserEvents* handler, UINT id);
  CBrowserEventSink(const CBrowserEventSink&) = delete;
  CBrowserEventSink& operator=(const CBrowserEventSink&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

 private:
  ~CBrowserEventSink() = default;
  void Dispatch(DISPID id, DISPPARAMS& params);

  LONG m_nRefCount = 1;
  CBrowserEvents* const m_pHandler;
  UINT m_nId;
};

// Creates a sink for `handler` and connects it to the browser control in
// `host`, which disconnects it at tear-down. False when the control has no
// such events.
bool ConnectBrowserEvents(CControlHost& host, CBrowserEvents* handler, UINT id);
