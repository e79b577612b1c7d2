// The game page in the game window's browser control, and the browser's
// events for it.
#include <windows.h>
#include <mshtml.h>
#include <psapi.h>
#include <wrl/client.h>

#include "ClientOrigins.h"
#include "ClientSession.h"
#include "Log.h"
#include "PageRules.h"
#include "SystemBrowser.h"
#include "VurerGame.h"
#include "WebOrigin.h"

using Microsoft::WRL::ComPtr;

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
