#include "PageWnd.h"

#include "ClientSession.h"
#include "ExitPrompt.h"
#include "WebCtrlInterFace.h"
#include "SystemBrowser.h"
#include "WebOrigin.h"

CPageWnd::CPageWnd(CWnd* owner, int width, int height, UINT controlId)
    : m_pOwner(owner), m_nWidth(width), m_nHeight(height), m_nControlId(controlId) {
  m_pSite = new CWebCtrlInterFace;
  m_pSite->SetExternal(new CJSDispatch(this, [this] { return m_browser.LocationUrl(); }));
  m_pSite->AddRef();
}

CPageWnd::~CPageWnd() {
  if (m_hWnd) DestroyWindow();
  TearDownHostedBrowser(m_browser, m_pSite);
}

BOOL CPageWnd::CreatePageWindow() {
  const std::wstring className = RegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                                  reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  if (!CreateEx(WS_EX_TOOLWINDOW, className, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr)) return FALSE;
  if (m_pOwner && m_pOwner->GetSafeHwnd()) SetParent(m_hWnd, m_pOwner->GetSafeHwnd());
  return TRUE;
}

RECT CPageWnd::BrowserRect() const { return RECT{0, 0, m_nWidth, m_nHeight}; }

int CPageWnd::OnCreate() {
  RECT ownerRect{};
  if (m_pOwner && m_pOwner->GetSafeHwnd()) GetWindowRect(m_pOwner->GetSafeHwnd(), &ownerRect);
  const POINT at = PagePosition(ownerRect);
  SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, m_nWidth, m_nHeight, SWP_NOACTIVATE);
  if (!m_browser.Create(nullptr, WS_CHILD | WS_VISIBLE, BrowserRect(), m_hWnd, m_nControlId)) {
    return 0;  // the window stays, empty and hidden
  }
  ConnectBrowserEvents(m_browser, this, m_nControlId);
  AttachHostSite(m_browser, m_pSite);
  m_browser.put_Silent(TRUE);
  m_browser.Navigate(PageUrl());
  return 0;
}

void CPageWnd::OnDestroy() { TearDownHostedBrowser(m_browser, m_pSite); }

LRESULT CPageWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      if (result == -1) return -1;
      return OnCreate();
    }
    case WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CPageWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
    AskExit(m_hWnd, MainWindowHandle());  // may close everything; this object stays until we return
    return TRUE;
  }
  return ForwardKeyToBrowser(m_browser, msg);
}

void CPageWnd::OnBeforeNavigate2(UINT, IDispatch*, const std::wstring& url, long, const std::wstring&, const VARIANT*,
                                 const std::wstring&, bool& cancel) {
  if (RefuseNavigation(url, L"page window")) cancel = true;
}

void CPageWnd::OnDocumentComplete(UINT, IDispatch*, const std::wstring&) { ShowWindow(m_hWnd, SW_SHOW); }
