#pragma once

#include <windows.h>
#include <mshtmhst.h>
#include <ole2.h>

class CJSDispatch;

// The client site a hosting window slides under the browser control in
// place of the container's own. Through its UI-handler face it decides how
// pages are drawn (no 3-D border, no scroll bars, no context menu, scaled
// to the display's DPI) and what page script reaches as window.external.
// Whatever it does not decide itself goes to the site the control had
// before (the default site) and that site's UI handler, when there are
// such; the scaling is added to whatever that handler answers.
//
// One object, two faces (IOleClientSite first, IDocHostUIHandler second),
// one interlocked count starting at 0; it deletes itself at 0.
class CWebCtrlInterFace : public IOleClientSite, public IDocHostUIHandler {
 public:
  CWebCtrlInterFace();
  CWebCtrlInterFace(const CWebCtrlInterFace&) = delete;
  CWebCtrlInterFace& operator=(const CWebCtrlInterFace&) = delete;

  // Keeps `site` (and its UI handler, when it has one) as the fallback;
  // null releases both.
  void SetDefaultSite(IOleClientSite* site);
  // Takes a reference on the script bridge; the site keeps it until it is
  // destroyed, and then detaches the bridge from its window.
  void SetExternal(CJSDispatch* external);

  // IUnknown (both faces)
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override;
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override;
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

  virtual ~CWebCtrlInterFace();

  // IDocHostUIHandler
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD id, POINT* point, IUnknown* target, IDispatch* object) override;
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD id, IOleInPlaceActiveObject* active, IOleCommandTarget* target,
                                   IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) override;
  HRESULT STDMETHODCALLTYPE HideUI() override;
  HRESULT STDMETHODCALLTYPE UpdateUI() override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg, const GUID* group, DWORD command) override;
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget* target, IDropTarget** result) override;
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** dispatch) override;
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* translated) override;
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject* object, IDataObject** result) override;

 protected:
  CJSDispatch* m_pExternal = nullptr;
  LONG m_nRefCount = 0;
  IOleClientSite* m_pDefaultSite = nullptr;
  IDocHostUIHandler* m_pDefaultUiHandler = nullptr;
  int m_bHideScrollBars = 1;
};
