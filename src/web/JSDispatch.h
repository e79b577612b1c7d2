#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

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

// The object behind window.external: a late-bound IDispatch with a fixed set
// of names that turns each call into one IJSDispatch call on its target.
//
// Its count is real: the host site holds one reference and the page's
// script may hold more; it frees itself when the last one goes. The host
// site detaches the target when it is destroyed, so a call arriving after
// the window is gone reaches nothing.
class CJSDispatch : public IDispatch {
 public:
  explicit CJSDispatch(IJSDispatch* target);
  virtual ~CJSDispatch();
  CJSDispatch(const CJSDispatch&) = delete;
  CJSDispatch& operator=(const CJSDispatch&) = delete;

  void DetachTarget() { m_pTarget = nullptr; }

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
  HRESULT RunJapi(const DISPPARAMS& params, VARIANT* result);

  LONG m_nRefCount = 0;
  IJSDispatch* m_pTarget;
};
