#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>
#include <vector>

#include "BrowserEvents.h"
#include "BrowserHost.h"
#include "WebTestSupport.h"

// Records the events a host sees through the client's own sink, as text,
// and lets a test act inside a handler.
class EventLog : public CBrowserEvents {
 public:
  void OnTitleChange(UINT id, const std::wstring& text) override;
  void OnBeforeNavigate2(UINT id, IDispatch* disp, const std::wstring& url, long flags,
                         const std::wstring& targetFrame, const VARIANT* postData, const std::wstring& headers,
                         bool& cancel) override;
  void OnNavigateComplete2(UINT id, IDispatch* disp, const std::wstring& url) override;
  void OnDocumentComplete(UINT id, IDispatch* disp, const std::wstring& url) override;
  void OnWindowClosing(UINT id, bool isChildWindow, bool& cancel) override;
  void OnNewWindow3(UINT id, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& urlContext,
                    const std::wstring& url) override;

  std::vector<std::wstring> events;
  std::vector<IDispatch*> senders;  // pDisp of each event that has one (not kept alive)
  // Called with the event's name and URL; may set `cancel` where the event has one.
  std::function<void(const std::wstring& event, const std::wstring& url, bool& cancel)> onEvent;
  // For NewWindow3: the browser to hand out (a reference is added), or null.
  IDispatch* newWindowBrowser = nullptr;
  DWORD newWindowFlags = 0;
  std::wstring newWindowContext;
};

// The argument types of each event as a raw DWebBrowserEvents2 sink sees them.
class RawEventSink : public IDispatch {
 public:
  struct Call {
    DISPID id;
    std::vector<VARTYPE> types;       // first argument first
    std::vector<VARTYPE> innerTypes;  // behind VT_BYREF|VT_VARIANT; VT_EMPTY elsewhere
  };

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&m_refs); }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

  const Call* Find(DISPID id) const;
  std::vector<Call> calls;

 private:
  virtual ~RawEventSink() = default;
  LONG m_refs = 1;
};

// A top-level window hosting the browser control through the client's own
// code: CBrowserHost with its event sink and its host site, whose script
// bridge's calls are recorded.
class HostedBrowser {
 public:
  explicit HostedBrowser(IJSDispatch* target, const RECT& rect = RECT{40, 40, 840, 640});
  ~HostedBrowser();
  HostedBrowser(const HostedBrowser&) = delete;
  HostedBrowser& operator=(const HostedBrowser&) = delete;

  bool Created() const { return m_created; }
  CBrowserHost& Browser() { return m_browser; }
  IDispatch* Control() const;  // the control's IDispatch (no reference added); null once torn down
  HWND View() const;           // the control's view window
  HWND Frame() const { return m_frame; }
  // The client's tear-down of a hosted browser (the site, then the control's window).
  void TearDown();
  bool Navigate(const std::wstring& url);

  EventLog events;
  RawEventSink* raw = nullptr;

 private:
  HWND m_frame = nullptr;
  CBrowserHost m_browser;
  bool m_created = false;
};
