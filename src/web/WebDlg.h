#pragma once

#include <windows.h>
#include <exdisp.h>

#include <string>

#include "BrowserEvents.h"
#include "BrowserHost.h"
#include "Dialog.h"
#include "JSDispatch.h"
#include "OwnedWindow.h"

class ClientSession;
class PageAreaOwner;

// The main window's page area: a borderless modeless dialog (template 117)
// floating over the skin's content rectangle, showing the portal's access
// page. It turns "client=1" links into game openings, hands other new-window
// links to the system browser, reads the signed-in user's name from the
// page, shows itself when its first page has loaded, and is what the page's
// window.external calls reach. It reads and writes the values of the
// session it is given and asks its owner (PageAreaOwner) for the game and
// for customer service, each request carrying its values. Its owner holds
// it by one pointer: it ends when that lets go of it, or with the owner's
// window, never by itself.
class CWebDlg : public CDialog, public IJSDispatch, public CBrowserEvents {
 public:
  // The portal page area over `mainWnd`, created hidden from template 117
  // with the main window as its owner; it starts loading the access page at
  // once. Null when it could not be created (nothing is left behind).
  // `session` and `owner` outlive it.
  static OwnedWindow<CWebDlg> CreatePage(CWnd* mainWnd, ClientSession& session, PageAreaOwner& owner);

  // Moves the page area over the main window's content rectangle
  // `pageRect` (the session's PageRect, in the main window's coordinates),
  // laid out at `layoutDpi` (the main window's; 0 keeps the last one): its
  // pages are zoomed to that DPI.
  void PlaceOver(HWND mainWindow, const RECT& pageRect, int layoutDpi = 0);
  // The DPI the page area's pages are zoomed to.
  int PageDpi() const { return m_nPageDpi; }

  // Reloads the current page (the main window's refresh after a game).
  void Refresh();

  // The page area is part of the main window's face: a Cancel or WM_CLOSE
  // that reaches it ends nothing.
  void OnCancel() override {}

  // Applies a loaded document: the "usr" span's text becomes the user
  // name, and the page area shows itself on its first page.
  void ApplyLoadedDocument(IDispatch* document);

  // Bridge calls of the portal page.
  void OnShowBindBtn() override;
  void OnApiSuccess() override;
  void OnOpenGameWindowNew(std::wstring gameUrl, std::wstring unused, std::wstring serverName, int) override;
  void OnOpenGame(std::wstring parameter) override;
  void OnAccountRegisterSuccess(std::wstring parameter) override;
  void OnShowIM(std::wstring parameter) override;
  void OnOpenPay(std::wstring parameter) override;

  // Browser events of control 119.
  void OnTitleChange(UINT id, const std::wstring& text) override;
  void OnBeforeNavigate2(UINT id, IDispatch* disp, const std::wstring& url, long flags,
                         const std::wstring& targetFrame, const VARIANT* postData, const std::wstring& headers,
                         bool& cancel) override;
  void OnNavigateComplete2(UINT id, IDispatch* disp, const std::wstring& url) override;
  void OnDocumentComplete(UINT id, IDispatch* disp, const std::wstring& url) override;
  void OnNewWindow3(UINT id, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& urlContext,
                    const std::wstring& url) override;

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Puts the keyboard focus into the page (the browser control).
  bool TakeKeyboardFocus() { return m_browser.FocusControl(); }
  static constexpr UINT kBrowserId = 119;

  const CBrowserHost& Browser() const { return m_browser; }
  // The welcome text with the signed-in user's name ("" until a page named them).
  const std::wstring& UserName() const { return m_strUserName; }
  // Whether the page area waits for its first page (it stays hidden until then).
  bool WaitsFirstPage() const { return m_bWaitFirstPage != 0; }
  // The game address the page gave last (a new-window game link records
  // its address here too).
  const std::wstring& GameUrl() const { return m_strGameUrl; }
  // Whether the page reported a registration (recorded once in the data file).
  bool Registered() const { return m_bRegistered != 0; }
  // Where the browser sits in the page area, and the last address it was sent to.
  const RECT& BrowserRect() const { return m_rcBrowser; }
  const std::wstring& Url() const { return m_strUrl; }

 protected:
  CWebDlg(CWnd* mainWnd, ClientSession& session, PageAreaOwner& owner);
  ~CWebDlg() override;

  BOOL OnInitDialog() override;
  // Loads a URL; failures are ignored.
  void NavigateTo(const std::wstring& url);

 private:
  // Asks its owner to open the game at the address and server named last.
  void AskGameOpen();
  // Whether the page the area shows now (the one a navigation leaves) is ours.
  bool ShowsTrustedPage() const;

  ClientSession& m_session;
  PageAreaOwner& m_owner;
  CBrowserHost m_browser;
  RECT m_rcBrowser{};
  std::wstring m_strUrl;
  std::wstring m_strUserName;
  int m_bWaitFirstPage = 1;
  std::wstring m_strGameUrl;
  std::wstring m_strServerName;
  int m_bRegistered = 0;
  int m_nPageDpi = 96;
};
