#include "VipmsgWnd.h"

#include <objbase.h>
#include <gdiplus.h>
#include <oleacc.h>
#include <shellapi.h>

#include "AppMessages.h"
#include "ClientSession.h"
#include "ExitPrompt.h"
#include "FocusRingPlace.h"
#include "KeyboardFocus.h"
#include "SkinButton.h"
#include "SkinDraw.h"
#include "SkinPaint.h"
#include "SystemBrowser.h"
#include "VipTitle.h"
#include "WebOrigin.h"
#include "skin_ids.h"

CVipmsgWnd::CVipmsgWnd(const std::wstring& pageUrl, CWnd* gameWindow, ClientSession& session, int showOnLoad,
                       std::function<void()> onOffline)
    : CPageWnd(gameWindow, session, kVipSize96, kBrowserId),
      m_strUrl(pageUrl),
      m_nShowOnLoad(showOnLoad),
      m_onOffline(std::move(onOffline)) {
  // The chat page lives on the vendor's host, the link the plugin gave: it
  // may name who serves the player and close the window, nothing more.
  BridgeGuest guest;
  guest.origin = OriginOf(pageUrl);
  guest.apiClose = true;
  guest.topInfo = true;
  m_browser.SetScriptGuest(std::move(guest));
  CreatePageWindow();
}

CVipmsgWnd::~CVipmsgWnd() {
  if (m_hWnd) DestroyWindow();
  ReleaseSkin();
}

POINT CVipmsgWnd::PagePosition(const RECT& ownerRect) const {
  return CentredOver(SIZE{ownerRect.right - ownerRect.left, ownerRect.bottom - ownerRect.top}, m_layout.size);
}

RECT CVipmsgWnd::BrowserRect() const { return m_layout.browser; }

void CVipmsgWnd::ApplyDpi(int dpi) {
  CPageWnd::ApplyDpi(dpi);
  m_layout = LayOutVip(dpi);
  LoadPngResource(IDP_VIP_ICON, m_icon, dpi);
  LoadPngResource(IDP_VIP_CLOSE, m_close, dpi);
  LoadPngResource(IDP_VIP_CAPTION, m_caption, dpi);
  m_fonts = CreateSkinFonts(kFallbackFontFamily, kFallbackFontFamily, {13.0f}, Gdiplus::FontStyleBold, dpi);
}

void CVipmsgWnd::ReleaseSkin() {
  m_icon.Reset();
  m_close.Reset();
  m_caption.Reset();
  m_fonts = SkinFonts();
}

LRESULT CVipmsgWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return OnEraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_MOUSEMOVE:
      OnMouseMove(PointFromLParam(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(PointFromLParam(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(PointFromLParam(lParam));
      return 0;
    case WM_KILLFOCUS:
      // A click elsewhere or F6 into the page: Enter no longer closes.
      m_items.Forget();
      break;
    case WM_DESTROY:
      ReleaseSkin();
      break;  // the scaffold tears the browser down
    default:
      break;
  }
  return CPageWnd::WindowProc(message, wParam, lParam);
}

void CVipmsgWnd::OnPaint() {
  // Only the caption: the browser control covers the rest and paints itself.
  const VipLayout& l = m_layout;
  PaintBuffered(m_hWnd, l.size.cx, l.caption.bottom, kTextHintDefault, [this, &l](Gdiplus::Graphics& g) {
    DrawWholeImage(g, m_caption.Get(), l.caption.left, l.caption.top, l.caption.right, l.caption.bottom);
    DrawWholeImage(g, m_icon.Get(), l.icon.left, l.icon.top, l.icon.right, l.icon.bottom);
    DrawStateCell(g, m_close.Get(), l.close, m_nCloseState, Strip::Vertical);
    if (const std::optional<RECT> ring = m_items.RingRect()) {
      DrawFocusRing(g, FocusRingAround(*ring, l.dpi, SIZE{l.size.cx, l.caption.bottom}), l.dpi);
    }
    if (!m_fonts.fonts.empty() && m_fonts.fonts[0]) {
      Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF000000));
      g.DrawString(m_strTitle.c_str(), static_cast<INT>(m_strTitle.size()), m_fonts.fonts[0].get(),
                   Gdiplus::PointF(static_cast<Gdiplus::REAL>(l.title.x), static_cast<Gdiplus::REAL>(l.title.y)),
                   &brush);
    }
  });
}

BOOL CVipmsgWnd::OnEraseBackground(HDC dc) {
  // The caption is drawn whole by WM_PAINT; only what lies below it is erased.
  RECT below{};
  GetClientRect(m_hWnd, &below);
  below.top = m_layout.caption.bottom;
  FillRect(dc, &below, GetSysColorBrush(COLOR_BTNFACE));
  return TRUE;
}

void CVipmsgWnd::OnMouseMove(POINT pt) {
  if (PtInRect(&m_layout.close, pt)) {
    if (m_nCloseState != 0) return;
    m_nCloseState = 1;
  } else {
    m_nCloseState = 0;
  }
  InvalidateRect(m_hWnd, &m_layout.close, FALSE);
  // Hover is a state a screen reader hears about, as every other.
  m_items.RaiseLightChanges();
}

void CVipmsgWnd::OnLButtonDown(POINT pt) {
  if (!PtInRect(&m_layout.close, pt)) {
    BeginWindowDrag(m_hWnd);
    return;
  }
  if (m_nCloseState == 1) {
    m_nCloseState = 2;
    InvalidateRect(m_hWnd, &m_layout.close, FALSE);
    m_items.RaiseLightChanges();
  }
}

void CVipmsgWnd::OnLButtonUp(POINT pt) {
  if (PtInRect(&m_layout.close, pt)) PressClose();
}

void CVipmsgWnd::PressClose() {
  m_nCloseState = 0;
  InvalidateRect(m_hWnd, &m_layout.close, FALSE);
  RequestClose();
}

std::vector<AccessibleItem> CVipmsgWnd::AccessibleItems() const {
  const VipLayout& l = m_layout;
  // The title runs from its start to the close button.
  AccessibleItem title{m_strTitle, ROLE_SYSTEM_STATICTEXT, RECT{l.title.x, l.caption.top, l.close.left, l.caption.bottom}};
  title.focusable = false;
  AccessibleItem close{L"关闭", ROLE_SYSTEM_PUSHBUTTON, l.close};
  close.hot = m_nCloseState == 1;
  close.pressed = m_nCloseState == 2;
  return {title, close, PageItem()};
}

void CVipmsgWnd::Press(int index) {
  if (index == kCloseItem) PressClose();
}

bool CVipmsgWnd::OnCaptionKey(MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  // In the page Tab is the page's: a Tab the control used moved among its
  // links; one it did not use goes on to the page. F6 leaves it.
  const bool tab = msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
  if (tab && msg.hwnd != m_hWnd) return m_browser.TakesTab(&msg);
  if (m_items.OnChildKey(msg)) return true;
  // In the caption the close button and the page take turns.
  return msg.hwnd == m_hWnd && m_items.OnKey(msg.wParam);
}

void CVipmsgWnd::RequestClose() {
  // Without a game window nobody would act on the request.
  if (m_pOwner && m_pOwner->GetSafeHwnd()) PostMessageW(m_pOwner->GetSafeHwnd(), WM_CLOSEVIPMSG, 0, 0);
}

void CVipmsgWnd::OnApiClose() { RequestClose(); }

void CVipmsgWnd::OnDialogBoxTopInfo(std::wstring text) {
  const std::optional<VipTitle> title = TitleFromTopInfo(text);
  if (!title) return;
  const bool renamed = m_strTitle != title->text;
  m_strTitle = title->text;
  if (title->offline && m_onOffline) m_onOffline();
  if (m_hWnd) {
    InvalidateRect(m_hWnd, nullptr, FALSE);
    if (renamed) RaiseNameChange(m_hWnd, kTitleItem);
  }
}

void CVipmsgWnd::OnDocumentComplete(UINT, IDispatch*, const std::wstring&) {
  if (m_nShowOnLoad) ShowWindow(m_hWnd, SW_SHOW);
}

void CVipmsgWnd::OnNewWindow3(UINT, IDispatch**, bool& cancel, DWORD flags, const std::wstring& opener,
                              const std::wstring& url) {
  cancel = true;  // the chat stays; the link opens in the default browser
  if (RefusePopup(flags, opener, L"chat window")) return;
  OpenInSystemBrowser(url, SW_SHOW);
}

void CVipmsgWnd::OnWindowClosing(UINT, bool, bool& cancel) {
  cancel = true;
  RequestClose();
}

BOOL CVipmsgWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  if (OnCaptionKey(*msg)) return TRUE;
  // Only keyboard messages: a mouse message's wParam holds button flags.
  const bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
  if (key && msg->wParam == VK_BACK) return FALSE;
  if (key && msg->wParam == VK_RETURN) {
    m_browser.ForwardKey(msg);
    return TRUE;
  }
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
    AskExit(m_hWnd, m_session.MainWindow());
    return TRUE;
  }
  // A plain Tab in the page was offered to the control already.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    return FALSE;
  }
  return m_browser.ForwardKey(msg);
}
