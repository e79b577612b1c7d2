#include "PageWnd.h"

#include <oleacc.h>
#include <utility>

#include "ClientSession.h"
#include "Dpi.h"
#include "ExitPrompt.h"
#include "SystemBrowser.h"
#include "WebOrigin.h"
#include "WindowScale.h"

POINT CentredOver(SIZE owner, SIZE self) { return POINT{(owner.cx - self.cx) / 2, (owner.cy - self.cy) / 2}; }

CPageWnd::CPageWnd(CWnd* owner, ClientSession& session, SIZE size96, UINT controlId, std::wstring tag)
    : m_pOwner(owner),
      m_session(session),
      m_size96(size96),
      m_nWidth(size96.cx),
      m_nHeight(size96.cy),
      m_nControlId(controlId),
      m_browser(this),
      m_strTag(std::move(tag)) {}

CPageWnd::~CPageWnd() {
  if (m_hWnd) DestroyWindow();
  m_browser.TearDown();
}

BOOL CPageWnd::CreatePageWindow() {
  const std::wstring className = RegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                                  reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), nullptr);
  if (!CreateEx(WS_EX_TOOLWINDOW, className, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr)) return FALSE;
  if (m_pOwner && m_pOwner->GetSafeHwnd()) SetParent(m_hWnd, m_pOwner->GetSafeHwnd());
  return TRUE;
}

RECT CPageWnd::BrowserRect() const { return RECT{0, 0, m_nWidth, m_nHeight}; }

void CPageWnd::ApplyDpi(int dpi) {
  m_nDpi = dpi;
  const SIZE size = ScaleSizeToDpi(m_size96, dpi);
  m_nWidth = size.cx;
  m_nHeight = size.cy;
}

HWND CPageWnd::OwnerWindow() const { return m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr; }

void CPageWnd::PlaceBrowser() {
  m_browser.Place(BrowserRect());
}

void CPageWnd::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  const RECT suggested = SuggestedRectFor(m_hWnd, lParam);
  ApplyDpi(DpiForDpiChange(wParam, suggested, m_size96));
  SetWindowPos(m_hWnd, nullptr, suggested.left, suggested.top, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceBrowser();
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPageWnd::OnOwnerDpiChanged() {
  const HWND owner = OwnerWindow();
  if (!owner) return;
  ApplyDpi(DpiForWindowAt(owner, m_size96));
  RECT ownerRect{};
  GetWindowRect(owner, &ownerRect);
  const POINT at = PagePosition(ownerRect);
  SetWindowPos(m_hWnd, nullptr, at.x, at.y, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceBrowser();
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

int CPageWnd::OnCreate() {
  const HWND owner = OwnerWindow();
  ApplyDpi(DpiForWindowAt(owner ? owner : m_hWnd, m_size96));
  RECT ownerRect{};
  if (owner) GetWindowRect(owner, &ownerRect);
  const POINT at = PagePosition(ownerRect);
  SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, m_nWidth, m_nHeight, SWP_NOACTIVATE);
  if (!m_browser.Create(CLSID_WebBrowser, m_hWnd, BrowserRect(), m_nControlId, this)) {
    return 0;  // the window stays, empty and hidden
  }
  m_browser.Navigate(PageUrl());
  return 0;
}

void CPageWnd::OnDestroy() { m_browser.TearDown(); }

AccessibleItem CPageWnd::PageItem() const {
  AccessibleItem page{PageName(), ROLE_SYSTEM_WINDOW, BrowserRect()};
  page.window = m_browser.Window();
  page.visible = page.window != nullptr;
  return page;
}

std::vector<AccessibleItem> CPageWnd::AccessibleItems() const { return {PageItem()}; }

bool CPageWnd::FocusChild(int index) {
  const std::vector<AccessibleItem> items = AccessibleItems();
  if (index < 0 || index >= static_cast<int>(items.size()) || items[index].window != m_browser.Window()) return false;
  return m_browser.FocusControl();
}

LRESULT CPageWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT result = 0; m_items.OnMessage(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      if (result == -1) return -1;
      return OnCreate();
    }
    case WM_DPICHANGED:
      OnDpiChanged(wParam, lParam);
      return 0;
    case WM_DPICHANGED_AFTERPARENT:
      OnOwnerDpiChanged();
      return 0;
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
    AskExit(m_hWnd, m_session.MainWindow());  // may close everything; this object stays until we return
    return TRUE;
  }
  return m_browser.ForwardKey(msg);
}

void CPageWnd::OnBeforeNavigate2(UINT, IDispatch*, const std::wstring& url, long, const std::wstring&, const VARIANT*,
                                 const std::wstring&, bool& cancel) {
  if (RefuseNavigation(url, L"page window")) cancel = true;
}

void CPageWnd::OnDocumentComplete(UINT, IDispatch*, const std::wstring&) { ShowWindow(m_hWnd, SW_SHOW); }
