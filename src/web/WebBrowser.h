#pragma once

#include <windows.h>
#include <exdisp.h>

#include <string>

#include "ControlHost.h"

class CWebCtrlInterFace;

// The child window holding the system browser control, driven through its
// dispatch interface.
class CWebBrowser : public CControlHost {
 public:
  // Creates the browser control (CLSID_WebBrowser) in this window.
  BOOL Create(const wchar_t* windowName, DWORD style, const RECT& rect, HWND parent, UINT id);

  // Property put of Silent (DISPID 551): TRUE keeps script-error dialogs away.
  HRESULT put_Silent(BOOL silent);
  // Method Navigate (DISPID 104) with the URL and the four optional
  // arguments left out.
  HRESULT Navigate(const std::wstring& url);
  // The address of the top-level document; empty when there is none.
  std::wstring LocationUrl() const;
};

// The address of the top-level document `browser` shows; empty when none.
std::wstring LocationUrlOf(IWebBrowser2* browser);

// Navigate2 to `url` in the browser's own window, without flags, post data
// or headers. E_POINTER without a browser.
HRESULT NavigateBrowser(IWebBrowser2* browser, const std::wstring& url);

// Puts `site` under the control hosted in `host` in place of the client
// site it has, which the site keeps as its fallback. Every failing step
// ends the procedure; the page then loads with the container's site.
// True when `site` became the control's client site.
bool AttachHostSite(CControlHost& host, CWebCtrlInterFace* site);

// The last step of a hosting window's key pre-translation: lets the
// control see the message (its accelerators). Always reports the message
// as not handled, so ordinary dispatch continues.
BOOL ForwardKeyToBrowser(CControlHost& host, MSG* msg);

// A hosting window's tear-down: drops the window's reference on the site,
// then destroys the control's window, whose release of the site frees it
// (and its script bridge).
void TearDownHostedBrowser(CControlHost& host, CWebCtrlInterFace*& site);

// The tear-down of a window that holds the browser's IWebBrowser2 itself:
// drops its reference on the site, stops and quits the browser and drops
// that reference, lets COM unload what is no longer used, then destroys
// the control's window. Clears both pointers; safe to call again.
void ReleaseHostedBrowser(CControlHost& host, CWebCtrlInterFace*& site, IWebBrowser2*& browser);
