/*
 * Drives the hosted system browser control: reading its address, navigating, setting Silent,
 * slipping a custom client site under it, passing it keys and tearing it down. CWebBrowser's own
 * methods go through the control's IDispatch with fixed DISPIDs. The free functions reach
 * IWebBrowser2 through the host's control IUnknown, so each of them fails quietly while no control
 * exists. Both tear-downs release the site before destroying the control's window.
 */
#include "WebBrowser.h"

#include <exdisp.h>

#include <utility>

#include "WebCtrlInterFace.h"

using Microsoft::WRL::ComPtr;

namespace {
constexpr DISPID kDispSilent = 551;
constexpr DISPID kDispNavigate = 104;

// Null when there is no control yet or the control lacks IWebBrowser2.
ComPtr<IWebBrowser2> BrowserOf(const CControlHost& host) {
  ComPtr<IWebBrowser2> browser;
  if (ComPtr<IUnknown> control = host.GetControlUnknown()) control.As(&browser);
  return browser;
}
}  // namespace

std::wstring LocationUrlOf(IWebBrowser2* browser) {
  BSTR url = nullptr;
  if (!browser || FAILED(browser->get_LocationURL(&url)) || !url) return {};
  // The copy uses SysStringLen, so embedded nulls survive, and the BSTR is freed once it is
  // copied.
  std::wstring text(url, SysStringLen(url));
  SysFreeString(url);
  return text;
}

HRESULT NavigateBrowser(IWebBrowser2* browser, const std::wstring& url) {
  if (!browser) return E_POINTER;
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_BSTR;
  // target owns this BSTR, and VariantClear below frees it whatever Navigate2 returned.
  target.bstrVal = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  if (!target.bstrVal) return E_OUTOFMEMORY;
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  flags.lVal = 0;
  VARIANT empty;
  // One VT_EMPTY variant stands for the three omitted arguments: TargetFrameName, PostData and
  // Headers.
  VariantInit(&empty);
  const HRESULT hr = browser->Navigate2(&target, &flags, &empty, &empty, &empty);
  VariantClear(&target);
  return hr;
}

std::wstring CWebBrowser::LocationUrl() const { return LocationUrlOf(BrowserOf(*this).Get()); }

BOOL CWebBrowser::Create(const wchar_t* windowName, DWORD style, const RECT& rect, HWND parent, UINT id) {
  return CreateControl(CLSID_WebBrowser, windowName, style, rect, parent, id);
}

HRESULT CWebBrowser::put_Silent(BOOL silent) {
  ComPtr<IDispatch> dispatch;
  ComPtr<IUnknown> control = GetControlUnknown();
  if (!control || FAILED(control.As(&dispatch))) return E_UNEXPECTED;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BOOL;
  value.boolVal = silent ? VARIANT_TRUE : VARIANT_FALSE;
  DISPID named = DISPID_PROPERTYPUT;
  // A property put names its single argument DISPID_PROPERTYPUT, so there is one argument and one
  // named argument.
  DISPPARAMS params{&value, &named, 1, 1};
  return dispatch->Invoke(kDispSilent, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                          nullptr, nullptr);
}

HRESULT CWebBrowser::Navigate(const std::wstring& url) {
  ComPtr<IDispatch> dispatch;
  ComPtr<IUnknown> control = GetControlUnknown();
  if (!control || FAILED(control.As(&dispatch))) return E_UNEXPECTED;
  BSTR text = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
  if (!text) return E_OUTOFMEMORY;
  // Arguments go last first: Headers, PostData, TargetFrameName, Flags
  // (all left out), then the URL.
  VARIANT args[5];
  for (VARIANT& arg : args) {
    VariantInit(&arg);
    // VT_ERROR holding DISP_E_PARAMNOTFOUND is how IDispatch marks an optional argument as
    // omitted.
    arg.vt = VT_ERROR;
    arg.scode = DISP_E_PARAMNOTFOUND;
  }
  args[4].vt = VT_BSTR;
  args[4].bstrVal = text;
  DISPPARAMS params{args, nullptr, 5, 0};
  const HRESULT hr =
      dispatch->Invoke(kDispNavigate, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                       nullptr);
  // Invoke's in-arguments stay the caller's, so the BSTR is freed here.
  SysFreeString(text);
  return hr;
}

bool AttachHostSite(CControlHost& host, CWebCtrlInterFace* site) {
  ComPtr<IWebBrowser2> browser = BrowserOf(host);
  if (!browser || !site) return false;
  ComPtr<IOleObject> object;
  if (FAILED(browser.As(&object))) return false;
  ComPtr<IOleClientSite> current;
  // Attaching twice must not make the site its own fallback.
  if (object->GetClientSite(&current) == S_OK && current && current.Get() != static_cast<IOleClientSite*>(site)) {
    // The fallback is stored before SetClientSite, so it is already there from the control's first
    // call on the new site.
    site->SetDefaultSite(current.Get());
  }
  return SUCCEEDED(object->SetClientSite(site));
}

BOOL ForwardKeyToBrowser(CControlHost& host, MSG* msg) {
  ComPtr<IWebBrowser2> browser = BrowserOf(host);
  ComPtr<IOleInPlaceActiveObject> active;
  if (browser && msg && SUCCEEDED(browser.As(&active))) active->TranslateAccelerator(msg);
  return FALSE;
}

void TearDownHostedBrowser(CControlHost& host, CWebCtrlInterFace*& site) {
  if (site) {
    site->Release();
    site = nullptr;
  }
  if (host.GetSafeHwnd()) host.DestroyWindow();
}

void ReleaseHostedBrowser(CControlHost& host, CWebCtrlInterFace*& site, IWebBrowser2*& browser) {
  // The window's site reference goes before the browser is stopped, as in
  // every tear-down; the control's window goes last.
  CWebCtrlInterFace* ownSite = std::exchange(site, nullptr);
  if (ownSite) ownSite->Release();
  if (browser) {
    browser->Stop();
    browser->Quit();
    browser->Release();
    browser = nullptr;
    // After the last Release, COM may unload libraries that no longer have live objects.
    CoFreeUnusedLibraries();
  }
  TearDownHostedBrowser(host, site);
}
