#include "PayWnd.h"

#include <shellapi.h>

#include "AppMessages.h"
#include "ClientSession.h"
#include "Dpi.h"
#include "SystemBrowser.h"
#include "WebOrigin.h"

CPayWnd::CPayWnd(CWnd* owner, ClientSession& session, std::wstring tag)
    : CPageWnd(owner, session, kSize96, kBrowserId, std::move(tag)) {
  // The pay address came from a trusted page; the provider's page on its
  // own host may close the window when the payment is done.
  BridgeGuest guest;
  guest.origin = OriginOf(PageUrl());
  guest.closedBox = true;
  m_browser.SetScriptGuest(std::move(guest));
  CreatePageWindow();
}

POINT PayPositionOverGame(int gameWidth, int dpi) { return POINT{gameWidth - ScaleToDpi(400, dpi), ScaleToDpi(40, dpi)}; }

// Its coordinates are its parent's (the game window's).
POINT CPayWnd::PagePosition(const RECT& owner) const { return PayPositionOverGame(owner.right - owner.left, Dpi()); }

void CPayWnd::PlaceOverGame(HWND game) {
  RECT owner{};
  if (!m_hWnd || !game || !GetWindowRect(game, &owner)) return;
  const POINT at = PagePosition(owner);
  MoveWindow(m_hWnd, at.x, at.y, m_nWidth, m_nHeight, TRUE);
}

std::wstring CPayWnd::PageName() const { return L"充值"; }

std::wstring CPayWnd::PageUrl() const { return m_session.PayUrl(); }

void CPayWnd::OnClosedBox() {
  PostMessageW(m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr, WM_CLOSEPAY, 0, 0);
}

void CPayWnd::OnNewWindow3(UINT, IDispatch**, bool& cancel, DWORD flags, const std::wstring& opener,
                           const std::wstring& url) {
  cancel = true;  // never a second client window: the system browser takes it
  // The provider's page is no page of ours: its clicks open links, its
  // script alone opens nothing.
  if (RefusePopup(flags, opener, L"pay window")) return;
  OpenInSystemBrowser(url, SW_SHOWNORMAL);
}
