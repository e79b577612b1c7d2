#pragma once

#include <windows.h>

#include <string>

#include "BrowserEvents.h"
#include "JSDispatch.h"
#include "WebBrowser.h"
#include "Wnd.h"

class CWebCtrlInterFace;

// The scaffold of the small popup page windows over the game window
// (activation, pay, VIP messages): a hidden tool-window popup whose parent
// is its owner, filled by a browser control under our host site with the
// script bridge targeting the window. It shows itself when its page has
// loaded. A derived window calls CreatePageWindow at the end of its own
// constructor (so that its overrides are in place) and overrides what its
// page needs.
class CPageWnd : public CWnd, public IJSDispatch, public CBrowserEvents {
 public:
  ~CPageWnd() override;

  UINT ControlId() const { return m_nControlId; }
  CWebBrowser& Browser() { return m_browser; }

  // Addresses of schemes other than the web's, about: and javascript: are
  // not loaded.
  void OnBeforeNavigate2(UINT id, IDispatch* disp, const std::wstring& url, long flags,
                         const std::wstring& targetFrame, const VARIANT* postData, const std::wstring& headers,
                         bool& cancel) override;

 protected:
  // Creates the host site with a script bridge targeting this window and
  // takes the window's reference on it.
  CPageWnd(CWnd* owner, int width, int height, UINT controlId);

  // Registers the class, creates the hidden popup and makes the owner's
  // window its parent. False when the window could not be created.
  BOOL CreatePageWindow();

  // Where the window stands, relative to its owner (its parent), given the
  // owner's window rectangle; topmost, at the window's own size.
  virtual POINT PagePosition(const RECT& ownerRect) const = 0;
  // The browser control's rectangle in the window: all of it by default.
  virtual RECT BrowserRect() const;
  virtual std::wstring PageUrl() const = 0;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Esc is swallowed, Alt+F4 asks whether to exit the client, the rest goes
  // to the browser (and on to ordinary dispatch).
  BOOL PreTranslateMessage(MSG* msg) override;
  // The window appears once its page has loaded.
  void OnDocumentComplete(UINT id, IDispatch* disp, const std::wstring& url) override;

  CWnd* m_pOwner;
  int m_nWidth;
  int m_nHeight;
  UINT m_nControlId;
  CWebBrowser m_browser;
  CWebCtrlInterFace* m_pSite = nullptr;

 private:
  int OnCreate();
  void OnDestroy();
};
