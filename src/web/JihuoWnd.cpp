#include "JihuoWnd.h"

#include "AppMessages.h"
#include "Deployment.h"
#include "ClientSession.h"

std::wstring ActivationPageUrl() { return std::wstring(L"http://") + deploy::kPortalHost + L"/game/s/jihuo/?game=tmvr"; }

CJihuoWnd::CJihuoWnd(CWnd* owner, ClientSession& session, std::wstring tag)
    : CPageWnd(owner, session, kSize96, kBrowserId, std::move(tag)) {
  CreatePageWindow();
}

POINT CJihuoWnd::PagePosition(const RECT& owner) const {
  // Centred over the game window, in its coordinates.
  return CentredOver(SIZE{owner.right - owner.left, owner.bottom - owner.top}, SIZE{m_nWidth, m_nHeight});
}

std::wstring CJihuoWnd::PageName() const { return L"激活账号"; }

std::wstring CJihuoWnd::PageUrl() const { return ActivationPageUrl(); }

void CJihuoWnd::OnApiSuccess() {
  m_session.SetAccountBound(true);
}

void CJihuoWnd::OnAccountBindSuccess(std::wstring) { OnApiSuccess(); }

void CJihuoWnd::OnCloseBindPage(std::wstring) {
  PostMessageW(m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr, WM_CLOSEJIHUO, 0, 0);
}

void CJihuoWnd::OnDispid1002() { OnCloseBindPage(L""); }

void CJihuoWnd::OnNewWindow3(UINT, IDispatch**, bool& cancel, DWORD, const std::wstring&, const std::wstring&) {
  cancel = true;  // the activation page opens no further window
}
