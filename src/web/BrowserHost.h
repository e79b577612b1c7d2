#pragma once

#include <windows.h>
#include <exdisp.h>
#include <wrl/client.h>

#include <string>

#include "BrowserEvents.h"
#include "ControlHost.h"
#include "JSDispatch.h"

class CWebCtrlInterFace;

// The browser control as a window hosts it: the control's host window, our
// client site (with the page's window.external when the window has a
// script bridge), the control's IWebBrowser2 and its event connection. The
// hosting window keeps only its own rules: which addresses it loads and
// which pages it trusts, through the CBrowserEvents handlers it overrides.
//
// Failure: Create answers false and leaves no control behind; what that
// means for the window (no window, or an empty one) is the window's call.
// Tear-down, in one order for every window: the window's reference on the
// site goes, the browser is stopped, quit and released (and COM may unload
// what it no longer uses), then the host window is destroyed, which
// deactivates the control, disconnects the events, takes the site away
// (freeing it and its bridge), closes and releases the control.
class CBrowserHost {
 public:
  // `scriptTarget`, when given, is what the page's window.external calls
  // reach; its bridge asks this host which page it shows.
  explicit CBrowserHost(IJSDispatch* scriptTarget = nullptr);
  ~CBrowserHost();
  CBrowserHost(const CBrowserHost&) = delete;
  CBrowserHost& operator=(const CBrowserHost&) = delete;

  // Creates the control `clsid` in a child window of `parent` (control
  // identifier `id`), connects its events to `events`, puts our site under
  // it and silences script-error dialogs. False when the control or its
  // IWebBrowser2 is missing.
  bool Create(REFCLSID clsid, HWND parent, const RECT& rect, UINT id, CBrowserEvents* events);
  // The tear-down above; safe to call again.
  void TearDown();

  // Navigate2 to `url` in the browser's own window; E_POINTER without one.
  HRESULT Navigate(const std::wstring& url);
  void Refresh();
  // Zooms the loaded page for an area laid out at `dpi` (PageZoom.h).
  HRESULT ZoomForDpi(int dpi);
  // The address of the top-level document; empty when there is none.
  std::wstring LocationUrl() const;
  // The loaded document; null when there is none.
  Microsoft::WRL::ComPtr<IDispatch> Document() const;
  // Whether `frame`, an event's frame argument, is the top-level page.
  bool IsTopLevel(IDispatch* frame) const;
  // The last step of a window's key pre-translation: the control sees the
  // message (its accelerators); never reports it handled.
  BOOL ForwardKey(MSG* msg);
  // Offers a Tab key to the control: true when the control used it (it moved
  // the focus within its page), false when it did not; the page then gets
  // the key as any other.
  bool TakesTab(MSG* msg);
  // Puts the keyboard focus into the control (its own window when it has
  // one, else the host window). False when there is no host window.
  bool FocusControl();
  // Moves the host window within its parent.
  void Place(const RECT& rect, bool repaint = true);

  // The host window; null before Create and after the tear-down.
  HWND Window() const { return m_host.GetSafeHwnd(); }
  const CControlHost& HostWindow() const { return m_host; }
  CControlHost& HostWindow() { return m_host; }
  // The control's automation interface; null when there is no control.
  IWebBrowser2* WebBrowser() const { return m_browser.Get(); }
  // Our client site; null after the tear-down.
  CWebCtrlInterFace* Site() const { return m_pSite; }
  // The page outside the trusted origins the script bridge also answers,
  // for the calls `guest` names (none by default).
  void SetScriptGuest(BridgeGuest guest) { m_guest = std::move(guest); }
  // Puts `site` (its external already set, or none) in place of the one
  // made at construction; before Create only. Takes a reference.
  void ReplaceSite(CWebCtrlInterFace* site);

 private:
  CControlHost m_host;
  CWebCtrlInterFace* m_pSite = nullptr;  // one reference, ours
  Microsoft::WRL::ComPtr<IWebBrowser2> m_browser;
  BridgeGuest m_guest;
};

// Puts `site` under the control hosted in `host` in place of the client
// site it has, which the site keeps as its fallback. Every failing step
// ends the procedure; the page then loads with the container's site.
// True when `site` became the control's client site.
bool AttachHostSite(CControlHost& host, CWebCtrlInterFace* site);

// Lets the control in `host` see `msg` (its accelerators); always FALSE.
BOOL ForwardKeyToBrowser(CControlHost& host, MSG* msg);
// Whether the control in `host` used `msg` (its TranslateAccelerator said S_OK).
bool BrowserUsedKey(CControlHost& host, MSG* msg);
