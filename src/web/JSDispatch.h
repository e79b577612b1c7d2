#pragma once

#include <windows.h>
#include <dispex.h>
#include <oaidl.h>

#include <functional>
#include <optional>
#include <string>

#include "WebOrigin.h"

// What page script's window.external calls reach: a hosting window
// implements this as a second base and overrides only what its page uses.
// Strings arrive as the window's own copies. The slot order is fixed.
class IJSDispatch {
 public:
  virtual void OnShowBindBtn() {}                                          // 0
  virtual void OnApiSuccess() {}                                           // 1
  virtual void OnDispid1002() {}                                           // 2
  virtual void OnOpenGameWindowNew(std::wstring, std::wstring, std::wstring, int) {}  // 3
  virtual void OnReserved4(std::wstring, std::wstring) {}                  // 4
  virtual void OnOpenGame(std::wstring) {}                                 // 5
  virtual void OnAccountRegisterSuccess(std::wstring) {}                   // 6
  virtual void OnCloseBindPage(std::wstring) {}                            // 7
  virtual void OnAccountBindSuccess(std::wstring) {}                       // 8
  virtual void OnOpenBindPage(std::wstring) {}                             // 9
  virtual void OnReserved10(std::wstring) {}                               // 10
  virtual void OnShowIM(std::wstring) {}                                   // 11
  virtual void OnApiClose() {}                                             // 12
  virtual void OnDialogBoxTopInfo(std::wstring) {}                         // 13
  virtual void OnOpenPay(std::wstring) {}                                  // 14
  virtual void OnClosedBox() {}                                            // 15

 protected:
  ~IJSDispatch() = default;  // never deleted through this face
};

// The address of the top-level document of the browser a bridge serves, as
// it is at the moment of asking; empty when there is none.
using TopDocumentSource = std::function<std::wstring()>;

// A page outside the trusted origins that one window still answers for the
// few calls its page needs: the pay page on the provider's host may close
// its window, the chat page on the vendor's host may set its title and
// close it. Its origin comes from an address a trusted page or the plugin
// handed over. Such a page may also read the two version numbers.
struct BridgeGuest {
  std::optional<WebOrigin> origin;  // none: no guest
  bool closedBox = false;           // WD_JAPI "closedBox"
  bool apiClose = false;            // API_close
  bool topInfo = false;             // WD_JAPI "DialogBoxTopInfo"
};
// The guest of a bridge's window, as it is at the moment of asking.
using GuestSource = std::function<BridgeGuest()>;

// The object behind window.external: a late-bound IDispatch with a fixed set
// of names that turns each call into one IJSDispatch call on its target.
//
// It answers trusted pages, and its window's guest (BridgeGuest) for the
// calls the guest may make. The calling document decides: the one the
// script engine's caller names (IDispatchEx::InvokeEx), or else the
// top-level document of the bridge's browser at the moment of the call. A
// stranger's call, or a guest's call beyond its own, does nothing and fails
// with E_ACCESSDENIED; reading a
// name as a property never runs anything; addresses handed over must be
// absolute web addresses (E_INVALIDARG otherwise).
//
// Its count is real: the host site holds one reference and the page's
// script may hold more; it frees itself when the last one goes. The host
// site detaches the target when it is destroyed, so a call arriving after
// the window is gone reaches nothing.
class CJSDispatch : public IDispatchEx {
 public:
  // Without a document source every caller counts as a stranger.
  explicit CJSDispatch(IJSDispatch* target, TopDocumentSource topDocument = {}, GuestSource guest = {});
  virtual ~CJSDispatch();
  CJSDispatch(const CJSDispatch&) = delete;
  CJSDispatch& operator=(const CJSDispatch&) = delete;

  void DetachTarget() {
    m_pTarget = nullptr;
    m_topDocument = nullptr;
    m_guest = nullptr;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

  // IDispatchEx: what script engines use when an object offers it; the
  // caller's service provider may name the calling document.
  HRESULT STDMETHODCALLTYPE GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  HRESULT STDMETHODCALLTYPE InvokeEx(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, IServiceProvider* caller) override;
  HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR name, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID id) override;
  HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID id, DWORD fetch, DWORD* properties) override;
  HRESULT STDMETHODCALLTYPE GetMemberName(DISPID id, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD flags, DISPID id, DISPID* next) override;
  HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown** parent) override;

 private:
  HRESULT Call(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, IServiceProvider* caller);
  enum class Caller { kStranger, kGuest, kTrusted };
  // Whose page calls; a stranger's call is logged.
  Caller CallerKind(IServiceProvider* caller, BridgeGuest* guest) const;
  HRESULT RunJapi(const DISPPARAMS& params, VARIANT* result);

  LONG m_nRefCount = 0;
  IJSDispatch* m_pTarget;
  TopDocumentSource m_topDocument;
  GuestSource m_guest;
};
