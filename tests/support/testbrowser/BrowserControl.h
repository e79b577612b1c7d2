#pragma once

#include <windows.h>
#include <ocidl.h>
#include <ole2.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "EventPoint.h"
#include "FramePage.h"
#include "Page.h"
#include "PageHost.h"
#include "PagePaint.h"
#include "Unimplemented.h"
#include "ViewWindow.h"

// Makes a control and answers the interface asked for (the class object's work).
HRESULT CreateTestBrowserControl(REFIID riid, void** out);

// The test browser control: what a host of the system's browser control
// calls (OLE embedding, in-place activation, events, IWebBrowser2 and its
// dispatch face), over pages fetched from the local portal and run with the
// system's JScript engine.
//
// Navigation: BeforeNavigate2 is raised at once; the page is fetched when a
// message posted to the view arrives (on this thread: no worker), then
// NavigateComplete2, TitleChange, the page's scripts, DocumentComplete and
// window.onload follow. A navigation started while another is under way
// replaces it. Each <iframe> is announced with BeforeNavigate2 before the
// page's scripts run, and loaded (CFramePage) once the page is complete.
// The control holds a reference on itself while it raises an
// event or runs script, and a page it leaves is closed only once no script
// of it is running, so a host may tear everything down from a handler.
class CTestBrowserControl final : public UnimplementedIWebBrowser2,
                                  public IOleObject,
                                  public IOleInPlaceObject,
                                  public IOleInPlaceActiveObject,
                                  public IPersistStreamInit,
                                  public IConnectionPointContainer,
                                  public PageHost,
                                  public ViewOwner {
 public:
  CTestBrowserControl();
  CTestBrowserControl(const CTestBrowserControl&) = delete;
  CTestBrowserControl& operator=(const CTestBrowserControl&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch (IWebBrowser2 by DISPID)
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

  // IWebBrowser2
  HRESULT STDMETHODCALLTYPE Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                                     VARIANT* headers) override;
  HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                                      VARIANT* headers) override;
  HRESULT STDMETHODCALLTYPE Refresh() override;
  HRESULT STDMETHODCALLTYPE Refresh2(VARIANT* level) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Quit() override;
  HRESULT STDMETHODCALLTYPE get_Application(IDispatch** application) override;
  HRESULT STDMETHODCALLTYPE get_Document(IDispatch** document) override;
  HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) override;
  HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) override;
  HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* state) override;
  HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* silent) override;
  HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL silent) override;
  HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID command, OLECMDEXECOPT option, VARIANT* in, VARIANT* out) override;

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
  HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* moniker) override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG msg, IOleClientSite* activeSite, LONG index, HWND parent,
                                   LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT STDMETHODCALLTYPE Update() override;
  HRESULT STDMETHODCALLTYPE IsUpToDate() override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* palette) override;

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) override;
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;

  // IPersistStreamInit
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
  HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;

  // IConnectionPointContainer
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

 private:
  friend class CFramePage;

  struct Pending {
    unsigned id = 0;
    std::wstring url;
    bool refresh = false;
  };

  // A frame its host let load.
  struct AnnouncedFrame {
    std::wstring url;
    Microsoft::WRL::ComPtr<IDispatch> frameObject;
  };

  ~CTestBrowserControl();

  IDispatch* Self() { return static_cast<IWebBrowser2*>(this); }
  HRESULT StartNavigation(const std::wstring& url, long flags, const std::wstring& targetFrame,
                          const VARIANT* postData, const std::wstring& headers);
  void PostFetch();
  void LoadPage(const Pending& pending);
  // Whether navigation `id` is still the one to finish (nothing replaced or closed it).
  bool StillCurrent(unsigned id, const CPage* page) const;
  std::vector<AnnouncedFrame> AnnounceFrames(unsigned id, const CPage* page);
  void LoadFrames(unsigned id, const CPage* page, const std::vector<AnnouncedFrame>& frames);
  bool IsLiveFrame(const CFramePage* frame) const;
  void ShowPage(std::unique_ptr<CPage> page);
  void RetirePage();
  template <typename Call>
  void InScript(Call call);
  bool Click(const HtmlNodePtr& node, bool byUser);
  // Runs the click handler of `node` on `page` (the shown page, or the page
  // of `frame`) and follows the link it is in, by the link's target.
  bool FollowClick(CPage* page, CFramePage* frame, const HtmlNodePtr& node, bool byUser);

  // What a frame asks for.
  void NavigateFrame(CFramePage* frame, const std::wstring& url);
  // The frame's own address is the opener the event names, as in the system's control.
  void OpenFromFrame(const std::wstring& url, const std::wstring& opener) { OpenWindow(url, m_byUser, &opener); }
  bool ClickInFrame(CFramePage* frame, const HtmlNodePtr& node) {
    return IsLiveFrame(frame) && FollowClick(frame->Page(), frame, node, m_byUser);
  }
  // `opener`: the address of the page asking; the shown page's when null.
  void OpenWindow(const std::wstring& url, bool byUser, const std::wstring* opener = nullptr);
  void SetViewText(const std::wstring& text);
  void SetZoom(int percent);

  // PageHost
  void NavigateFromPage(const std::wstring& url) override;
  void OpenFromPage(const std::wstring& url) override;
  void CloseFromPage() override;
  Microsoft::WRL::ComPtr<IDispatch> External() override;
  bool ClickElement(const HtmlNodePtr& node) override;
  void PageChanged() override;
  UINT_PTR StartTimer(UINT milliseconds) override;
  void StopTimer(UINT_PTR timer) override;

  // ViewOwner
  void OnViewFetch(WPARAM navigation) override;
  void OnViewPaint(HDC dc, const RECT& client) override;
  bool OnViewCopyData(ULONG_PTR kind, const std::wstring& text) override;
  void OnViewClick(POINT at) override;
  void OnViewTimer(UINT_PTR timer) override;
  void OnViewKey(WPARAM key) override;
  void OnViewDestroyed() override;

  LONG m_refs = 1;
  CEventPoint m_events;
  Microsoft::WRL::ComPtr<IOleClientSite> m_clientSite;
  Microsoft::WRL::ComPtr<IOleInPlaceSite> m_inPlaceSite;
  HWND m_view = nullptr;
  SIZEL m_extent{};
  std::unique_ptr<CPage> m_page;
  std::vector<std::unique_ptr<CPage>> m_retired;  // left while their script ran
  std::vector<std::unique_ptr<CFramePage>> m_frames;  // of m_page
  std::vector<std::unique_ptr<CFramePage>> m_retiredFrames;
  int m_scriptDepth = 0;
  unsigned m_navigation = 0;
  Pending m_pending;
  bool m_fetching = false;
  bool m_closed = false;
  bool m_silent = false;
  int m_zoom = 100;  // the optical zoom of the page shown; each new page starts at 100
  bool m_byUser = false;  // a click of the user (or the test driver) is being handled
  std::vector<HitBox> m_hitBoxes;
  UINT_PTR m_nextTimer = 0;
};
