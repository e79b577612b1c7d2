#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "BrowserEvents.h"
#include "BrowserHost.h"
#include "JSDispatch.h"
#include "SkinnedItems.h"
#include "Wnd.h"

class ClientSession;

// The scaffold of the small popup page windows over the game window
// (activation, pay, VIP messages): a hidden tool-window popup whose parent
// is its owner, filled by a browser control under our host site with the
// script bridge targeting the window. It shows itself when its page has
// loaded. A derived window calls CreatePageWindow at the end of its own
// constructor (so that its overrides are in place) and overrides what its
// page needs. It is laid out at the DPI of its owner's monitor (lowered
// where its scaled size would not fit that monitor), and again at the DPI a
// WM_DPICHANGED brings.
//
// To the system's accessibility interface its page is a child: the browser
// control's own window, described by the control itself.
class CPageWnd : public CWnd, public IJSDispatch, public CBrowserEvents, public SkinnedWindow {
 public:
  ~CPageWnd() override;

  // The page alone; a window with its own face puts its parts before it.
  std::vector<AccessibleItem> AccessibleItems() const override;
  int FocusedItem() const { return m_items.FocusedItem(); }

  UINT ControlId() const { return m_nControlId; }
  // The DPI the window is laid out at.
  int Dpi() const { return m_nDpi; }
  CBrowserHost& Browser() { return m_browser; }

  // Addresses of schemes other than the web's, about: and javascript: are
  // not loaded.
  void OnBeforeNavigate2(UINT id, IDispatch* disp, const std::wstring& url, long flags,
                         const std::wstring& targetFrame, const VARIANT* postData, const std::wstring& headers,
                         bool& cancel) override;

 protected:
  // The hosted browser's script bridge targets this window. The tag is the
  // one its creator names the window with; nothing depends on it. `session`
  // outlives the window.
  CPageWnd(CWnd* owner, ClientSession& session, SIZE size96, UINT controlId, std::wstring tag = {});

  // Registers the class, creates the hidden popup and makes the owner's
  // window its parent. False when the window could not be created.
  BOOL CreatePageWindow();

  // Where the window stands, relative to its owner (its parent), given the
  // owner's window rectangle; topmost, at the window's own size.
  virtual POINT PagePosition(const RECT& ownerRect) const = 0;
  // The browser control's rectangle in the window: all of it by default.
  virtual RECT BrowserRect() const;
  // Takes `dpi`: the window's size (m_nWidth, m_nHeight) and whatever a
  // derived window draws. Moves nothing.
  virtual void ApplyDpi(int dpi);
  virtual std::wstring PageUrl() const = 0;
  // What the page is called for a screen reader.
  virtual std::wstring PageName() const { return L"网页"; }
  // The page as an item, at BrowserRect.
  AccessibleItem PageItem() const;
  // The skinned items' side: the page alone has nothing to press and no
  // ring; the keyboard goes into the page as the browser control takes it.
  void Press(int) override {}
  void RepaintRing(int, int) override {}
  bool FocusChild(int index) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Esc is swallowed, Alt+F4 asks whether to exit the client, the rest goes
  // to the browser (and on to ordinary dispatch).
  BOOL PreTranslateMessage(MSG* msg) override;
  // The window appears once its page has loaded.
  void OnDocumentComplete(UINT id, IDispatch* disp, const std::wstring& url) override;

  CWnd* m_pOwner;
  ClientSession& m_session;
  SIZE m_size96;  // the window's size at 96 DPI
  int m_nDpi = 96;
  int m_nWidth;   // its size at m_nDpi
  int m_nHeight;
  UINT m_nControlId;
  CBrowserHost m_browser;
  // The keyboard focus among the items and the accessible object.
  SkinnedItems m_items{m_hWnd, *this};

 private:
  int OnCreate();
  void OnDestroy();
  void OnDpiChanged(WPARAM wParam, LPARAM lParam);
  // The owner changed its DPI: the window follows it and takes its place
  // over it again.
  void OnOwnerDpiChanged();
  // The owner's window, or null.
  HWND OwnerWindow() const;
  // Sizes the browser control to BrowserRect.
  void PlaceBrowser();

  std::wstring m_strTag;
};

// The top-left corner of a window of `self` centred over one of `owner`, in
// the owner's coordinates.
POINT CentredOver(SIZE owner, SIZE self);
