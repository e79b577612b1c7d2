#include "PayWnd.h"

#include <shellapi.h>

#include "AppMessages.h"
#include "ClientSession.h"
#include "SystemBrowser.h"

CPayWnd::CPayWnd(CWnd* owner, std::wstring tag) : CPageWnd(owner, kWidth, kHeight, kBrowserId), m_strTag(std::move(tag)) {
  CreatePageWindow();
}

// Its coordinates are its parent's (the game window's).
POINT CPayWnd::PagePosition(const RECT& owner) const { return POINT{(owner.right - owner.left) - 400, 40}; }

void CPayWnd::PlaceOverGame(HWND game) {
  RECT owner{};
  if (!m_hWnd || !game || !GetWindowRect(game, &owner)) return;
  const POINT at = PagePosition(owner);
  MoveWindow(m_hWnd, at.x, at.y, kWidth, kHeight, TRUE);
}

std::wstring CPayWnd::PageUrl() const { return Session() ? Session()->m_strPayUrl : std::wstring(); }

void CPayWnd::OnClosedBox() {
  PostMessageW(GameWindowHandle(), WM_CLOSEPAY, 0, 0);
}

void CPayWnd::OnNewWindow3(UINT, IDispatch**, bool& cancel, DWORD, const std::wstring&, const std::wstring& url) {
  cancel = true;  // never a second client window: the system browser takes it
  OpenInSystemBrowser(url, SW_SHOWNORMAL);
}
