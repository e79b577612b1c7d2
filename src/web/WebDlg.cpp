#include "WebDlg.h"

#include <shellapi.h>
#include <shlobj.h>
#include <wrl/client.h>

#include "AppFolders.h"
#include "AppMessages.h"
#include "ClientOrigins.h"
#include "Deployment.h"
#include "Dpi.h"
#include "ClientSession.h"
#include "ExitPrompt.h"
#include "PageAreaOwner.h"
#include "WindowTask.h"
#include "Log.h"
#include "PageDocument.h"
#include "PageRules.h"
#include "PageWnd.h"
#include "Settings.h"
#include "SystemBrowser.h"
#include "WebOrigin.h"
#include "resource.h"

using Microsoft::WRL::ComPtr;

OwnedWindow<CWebDlg> CWebDlg::CreatePage(CWnd* mainWnd, ClientSession& session, PageAreaOwner& owner) {
  OwnedWindow<CWebDlg> dialog(new CWebDlg(mainWnd, session, owner));
  // Without its browser the page area is nothing: the pointer ends it.
  if (!dialog->Create(IDD_WEB_PAGE, mainWnd) || !dialog->m_browser.WebBrowser()) return nullptr;
  return dialog;
}

CWebDlg::CWebDlg(CWnd* mainWnd, ClientSession& session, PageAreaOwner& owner)
    : CDialog(IDD_WEB_PAGE, mainWnd), m_session(session), m_owner(owner), m_browser(this) {}

CWebDlg::~CWebDlg() = default;

BOOL CWebDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  GetClientRect(m_hWnd, &m_rcBrowser);
  m_rcBrowser.right = m_session.PageRect().right - 4;
  m_rcBrowser.bottom = m_session.PageRect().bottom;
  if (!m_browser.Create(CLSID_WebBrowser, m_hWnd, m_rcBrowser, kBrowserId, this)) return FALSE;
  NavigateTo(AccessPageUrl(deploy::kPortalHost, m_session.Uid(), m_session.Suid()));
  return TRUE;
}

void CWebDlg::NavigateTo(const std::wstring& url) {
  m_browser.Navigate(url);
}

void CWebDlg::PlaceOver(HWND mainWindow, const RECT& pageRect, int layoutDpi) {
  if (layoutDpi > 0 && layoutDpi != m_nPageDpi) {
    m_nPageDpi = layoutDpi;
    m_browser.ZoomForDpi(m_nPageDpi);  // the page shown now; the next one at its completion
  }
  RECT main{};
  if (!m_hWnd || !mainWindow || !GetWindowRect(mainWindow, &main)) return;
  MoveWindow(m_hWnd, main.left + pageRect.left, main.top + pageRect.top, pageRect.right - pageRect.left,
             pageRect.bottom - pageRect.top, TRUE);
}

void CWebDlg::Refresh() {
  m_browser.Refresh();
}

void CWebDlg::ApplyLoadedDocument(IDispatch* document) {
  const PageUser user = ReadPageUser(document);
  if (!user.readable) return;
  if (user.text) m_strUserName = WelcomeText(*user.text);
  if (m_bWaitFirstPage) {
    ShowWindow(m_hWnd, SW_SHOW);
    m_bWaitFirstPage = 0;
  }
}

void CWebDlg::AskGameOpen() {
  m_owner.OpenGame(GameOpening{m_strGameUrl, m_strServerName});
}

bool CWebDlg::ShowsTrustedPage() const { return IsClientTrustedPage(m_browser.LocationUrl()); }

void CWebDlg::OnShowBindBtn() {
  m_session.SetAccountBound(false);
}

void CWebDlg::OnApiSuccess() {
  m_session.SetAccountBound(true);
}

void CWebDlg::OnOpenGameWindowNew(std::wstring gameUrl, std::wstring, std::wstring serverName, int) {
  m_strGameUrl = std::move(gameUrl);
  m_strServerName = std::move(serverName);
  AskGameOpen();
}

void CWebDlg::OnOpenGame(std::wstring parameter) {
  OpenGameFields fields = SplitOpenGameParameter(parameter);
  OnOpenGameWindowNew(std::move(fields.gameUrl), std::move(fields.second), std::move(fields.serverName), 0);
}

void CWebDlg::OnAccountRegisterSuccess(std::wstring parameter) {
  if (m_bRegistered || (parameter != L"1" && parameter != L"2")) return;
  m_bRegistered = 1;
  const std::wstring folder = GetDataFolder();
  if (!folder.empty()) WriteRegisteredFlag(folder);
}

void CWebDlg::OnShowIM(std::wstring parameter) {
  // Posted: the page's call returns before the service starts. The task
  // carries its own copy; it is dropped with the owner's window if that
  // goes first (the owner outlives its window).
  PostTask(m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr,
           [owner = &m_owner, parameter = std::move(parameter)]() mutable {
             owner->StartCustomerService(std::move(parameter));
           });
}

void CWebDlg::OnOpenPay(std::wstring parameter) {
  m_session.SetPayUrl(std::move(parameter));
}

void CWebDlg::OnTitleChange(UINT, const std::wstring&) {}

void CWebDlg::OnBeforeNavigate2(UINT, IDispatch* disp, const std::wstring& url, long, const std::wstring&,
                                const VARIANT*, const std::wstring&, bool& cancel) {
  m_strUrl = url;
  if (RefuseNavigation(url, L"page area")) {
    cancel = true;  // file:, custom protocols and the like never load in the page area
    return;
  }
  // A game link in any frame of one of our pages opens the game (the
  // portal's server lists live in frames too); a stranger's page the area
  // was led to opens nothing.
  if (!IsGameLink(url) || !ShowsTrustedPage()) return;
  // The event names the frame being navigated, not the one that asked: a
  // frame of our page (an advertisement) may send any frame anywhere. Only
  // a game on a trusted origin opens; a stranger's "game" is not shown in
  // the top window either, where the player expects the game. A script
  // link ("javascript:...client=1") runs as ever.
  if (!IsTrustedGameLink(url, ClientTrustedOrigins())) {
    if (!HasWebScheme(url)) return;
    LogWarn(L"game link refused: " + AddressForLog(url) + L" is not a trusted origin");
    if (m_browser.IsTopLevel(disp)) cancel = true;
    return;
  }
  m_strGameUrl = url;
  AskGameOpen();  // the page area follows the link as well; the server is the one named last
}

void CWebDlg::OnNavigateComplete2(UINT, IDispatch*, const std::wstring&) {}

void CWebDlg::OnDocumentComplete(UINT, IDispatch* disp, const std::wstring&) {
  if (m_browser.IsTopLevel(disp)) m_browser.ZoomForDpi(m_nPageDpi);
  if (const ComPtr<IDispatch> document = m_browser.Document()) ApplyLoadedDocument(document.Get());
}

void CWebDlg::OnNewWindow3(UINT, IDispatch**, bool& cancel, DWORD flags, const std::wstring& opener,
                           const std::wstring& url) {
  cancel = true;  // the browser never opens a window of its own
  if (RefusePopup(flags, opener, L"page area")) return;
  m_strUrl = url;
  if (IsGameLink(url)) {
    // Nothing tells which frame asked for the window: the address decides.
    if (!IsTrustedGameLink(url, ClientTrustedOrigins())) {
      LogWarn(L"game link refused: " + AddressForLog(url) + L" is not a trusted origin");
    } else if (ShowsTrustedPage()) {
      m_strGameUrl = url;
      m_owner.NoteGameLink(url);
    }
    return;
  }
  OpenInSystemBrowser(url, SW_SHOWNORMAL);
}

BOOL CWebDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
    AskExit(m_hWnd, m_session.MainWindow());
    return TRUE;  // the page area may be ending now (its object stays until we return): touch nothing
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F5) return TRUE;
  const bool plain = GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
  // Tab belongs to the page (its links, its own key handlers); F6 takes
  // the keyboard to the main window's buttons, Shift+F6 to the last one. So
  // does a Tab while the keyboard is on the page area itself and not in its
  // page (as at the start, before the first page shows).
  const bool leaves = msg->message == WM_KEYDOWN && plain &&
                      (msg->wParam == VK_F6 || (msg->wParam == VK_TAB && msg->hwnd == m_hWnd));
  if (leaves) {
    PostMessageW(m_session.MainWindow(), WM_PAGEKEYSOUT, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
    return TRUE;
  }
  // A Tab the control used moved among the page's links, once; one it did
  // not use goes on to the page (its fields' and script's own).
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && plain) return m_browser.TakesTab(msg) ? TRUE : FALSE;
  if (msg->wParam == VK_BACK) return CDialog::PreTranslateMessage(msg);
  return m_browser.ForwardKey(msg);
}

LRESULT CWebDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return TRUE;
    case WM_DESTROY:
      m_browser.TearDown();  // while its host window is still there
      break;
    case WM_SIZE:
      if (m_browser.Window()) {
        m_rcBrowser = RECT{0, 0, LOWORD(lParam), HIWORD(lParam)};
        m_browser.Place(m_rcBrowser);
      }
      break;
    case WM_DPICHANGED:
      // The main window places the page area over its face at the scale it
      // took (which may be less than the monitor's); the system's suggestion
      // and a dialog's own rescaling would put it elsewhere.
      PlaceOver(m_session.MainWindow(), m_session.PageRect());
      return 0;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
