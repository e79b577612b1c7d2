// The game window's pages: the game page in its browser control and the
// browser's events for it, and the activation and pay windows over it.
#include <windows.h>
#include <mshtml.h>
#include <psapi.h>
#include <shellapi.h>
#include <wrl/client.h>

#include "ClientOrigins.h"
#include "ClientSession.h"
#include "Deployment.h"
#include "JihuoWnd.h"
#include "Log.h"
#include "PageRules.h"
#include "PayWnd.h"
#include "SystemBrowser.h"
#include "VurerGame.h"
#include "WebOrigin.h"

using Microsoft::WRL::ComPtr;

namespace {
constexpr wchar_t kPageTag[] = L"albt";
}  // namespace

void CVurerGame::NavigateGame(const std::wstring& url) {
  m_strNavigated = url;
  m_browser.Navigate(url);
}

void CVurerGame::ReloadGame(const std::wstring& url) {
  if (!MayReloadGame(url, m_strOpenedUrl, ClientTrustedOrigins())) {
    LogWarn(L"game reload refused: " + AddressForLog(url) + L" is not a trusted origin");
    return;
  }
  NavigateGame(url);
}

void CVurerGame::OpenActivation() {
  if (m_pJihuoWnd) return;
  m_pJihuoWnd = new CJihuoWnd(this, m_session, kPageTag);
  if (m_pJihuoWnd->GetSafeHwnd()) ShowWindow(m_pJihuoWnd->GetSafeHwnd(), SW_HIDE);
}

void CVurerGame::OpenPay() {
  if (m_pPayWnd) return;
  if (m_session.PayUrl().empty()) {
    const std::wstring site = std::wstring(L"http://") + deploy::kPayHost + L"/?g=qe";
    ShellExecuteW(nullptr, L"open", site.c_str(), nullptr, nullptr, SW_SHOW);
    return;
  }
  m_pPayWnd = new CPayWnd(this, m_session, kPageTag);
  if (m_pPayWnd->GetSafeHwnd()) ShowWindow(m_pPayWnd->GetSafeHwnd(), SW_HIDE);
}

void CVurerGame::OnTitleChange(UINT, const std::wstring&) {}

void CVurerGame::OnBeforeNavigate2(UINT, IDispatch*, const std::wstring& url, long, const std::wstring&,
                                   const VARIANT*, const std::wstring&, bool& cancel) {
  // The loader address is the game page's own way to reload the game,
  // from whichever of its frames it comes.
  if (const auto target = LoadGameTarget(url)) NavigateGame(*target);
  if (RefuseNavigation(url, L"game window")) cancel = true;
}

void CVurerGame::OnDocumentComplete(UINT, IDispatch* disp, const std::wstring&) {
  if (m_browser.IsTopLevel(disp)) m_browser.ZoomForDpi(m_nDpi);  // the game is drawn for 96 DPI
  const ComPtr<IDispatch> document = m_browser.Document();
  ComPtr<IHTMLDocument2> html;
  if (document && SUCCEEDED(document.As(&html)) && html) EmptyWorkingSet(GetCurrentProcess());
}

void CVurerGame::OnNewWindow3(UINT, IDispatch**, bool& cancel, DWORD flags, const std::wstring& opener,
                              const std::wstring& url) {
  cancel = true;  // the control would open any scheme itself: web addresses go to the default browser
  // The game's own page keeps its script's windows, wherever the portal put the game.
  if (RefusePopup(flags, opener, L"game window", OriginOf(m_strOpenedUrl))) return;
  OpenInSystemBrowser(url, SW_SHOWNORMAL);
}
