#include "VipmsgWnd.h"

#include <objbase.h>
#include <gdiplus.h>
#include <shellapi.h>

#include "AppMessages.h"
#include "ClientSession.h"
#include "ExitPrompt.h"
#include "SkinButton.h"
#include "SkinDraw.h"
#include "SkinPaint.h"
#include "SystemBrowser.h"
#include "VipTitle.h"
#include "skin_ids.h"

CVipmsgWnd::CVipmsgWnd(const std::wstring& pageUrl, CWnd* gameWindow, int showOnLoad,
                       std::function<void()> onOffline)
    : CPageWnd(gameWindow, kWidth, kHeight, kBrowserId),
      m_strUrl(pageUrl),
      m_nShowOnLoad(showOnLoad),
      m_onOffline(std::move(onOffline)) {
  CreatePageWindow();
}

CVipmsgWnd::~CVipmsgWnd() {
  if (m_hWnd) DestroyWindow();
  ReleaseSkin();
}

POINT CVipmsgWnd::PagePosition(const RECT& ownerRect) const {
  return POINT{(ownerRect.right - ownerRect.left - kWidth) / 2, (ownerRect.bottom - ownerRect.top - kHeight) / 2};
}

RECT CVipmsgWnd::BrowserRect() const { return RECT{0, kCaptionHeight, kWidth, kHeight}; }

void CVipmsgWnd::LoadSkin() {
  LoadPngResource(IDP_VIP_ICON, m_icon);
  LoadPngResource(IDP_VIP_CLOSE, m_close);
  LoadPngResource(IDP_VIP_CAPTION, m_caption);
  const int closeWidth = m_close ? m_close.Width() : 40;
  m_rcClose = RECT{kWidth - closeWidth, 2, kWidth, 22};
  m_fonts = CreateSkinFonts(kFallbackFontFamily, kFallbackFontFamily, {13.0f}, Gdiplus::FontStyleBold);
}

void CVipmsgWnd::ReleaseSkin() {
  m_icon.Reset();
  m_close.Reset();
  m_caption.Reset();
  m_fonts = SkinFonts();
}

LRESULT CVipmsgWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      LoadSkin();
      break;  // the scaffold creates the browser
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
  PaintBuffered(m_hWnd, kWidth, kCaptionHeight, kTextHintDefault, [this](Gdiplus::Graphics& g) {
    DrawWholeImage(g, m_caption.Get(), 0, 0, kWidth, kCaptionHeight);
    if (m_icon) {
      g.DrawImage(m_icon.Get(), Gdiplus::Rect(10, 1, 22, 26), 0, 0, 39, 47, Gdiplus::UnitPixel);
    }
    DrawStateCell(g, m_close.Get(), m_rcClose, m_nCloseState, Strip::Vertical);
    if (!m_fonts.fonts.empty() && m_fonts.fonts[0]) {
      Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF000000));
      g.DrawString(m_strTitle.c_str(), static_cast<INT>(m_strTitle.size()), m_fonts.fonts[0].get(),
                   Gdiplus::PointF(35.0f, 10.0f), &brush);
    }
  });
}

BOOL CVipmsgWnd::OnEraseBackground(HDC dc) {
  // The caption is drawn whole by WM_PAINT; only what lies below it is erased.
  RECT below{};
  GetClientRect(m_hWnd, &below);
  below.top = kCaptionHeight;
  FillRect(dc, &below, GetSysColorBrush(COLOR_BTNFACE));
  return TRUE;
}

void CVipmsgWnd::OnMouseMove(POINT pt) {
  if (PtInRect(&m_rcClose, pt)) {
    if (m_nCloseState != 0) return;
    m_nCloseState = 1;
  } else {
    m_nCloseState = 0;
  }
  InvalidateRect(m_hWnd, &m_rcClose, FALSE);
}

void CVipmsgWnd::OnLButtonDown(POINT pt) {
  if (!PtInRect(&m_rcClose, pt)) {
    BeginWindowDrag(m_hWnd);
    return;
  }
  if (m_nCloseState == 1) {
    m_nCloseState = 2;
    InvalidateRect(m_hWnd, &m_rcClose, FALSE);
  }
}

void CVipmsgWnd::OnLButtonUp(POINT pt) {
  if (!PtInRect(&m_rcClose, pt)) return;
  m_nCloseState = 0;
  InvalidateRect(m_hWnd, &m_rcClose, FALSE);
  RequestClose();
}

void CVipmsgWnd::RequestClose() {
  // Without a game window nobody would act on the request.
  if (m_pOwner && m_pOwner->GetSafeHwnd()) PostMessageW(m_pOwner->GetSafeHwnd(), WM_CLOSEVIPMSG, 0, 0);
}

void CVipmsgWnd::OnApiClose() { RequestClose(); }

void CVipmsgWnd::OnDialogBoxTopInfo(std::wstring text) {
  const std::optional<VipTitle> title = TitleFromTopInfo(text);
  if (!title) return;
  m_strTitle = title->text;
  if (title->offline && m_onOffline) m_onOffline();
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CVipmsgWnd::OnDocumentComplete(UINT, IDispatch*, const std::wstring&) {
  if (m_nShowOnLoad) ShowWindow(m_hWnd, SW_SHOW);
}

void CVipmsgWnd::OnNewWindow3(UINT, IDispatch**, bool& cancel, DWORD, const std::wstring&, const std::wstring& url) {
  cancel = true;  // the chat stays; the link opens in the default browser
  OpenInSystemBrowser(url, SW_SHOW);
}

void CVipmsgWnd::OnWindowClosing(UINT, bool, bool& cancel) {
  cancel = true;
  RequestClose();
}

BOOL CVipmsgWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  // Only keyboard messages: a mouse message's wParam holds button flags.
  const bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
  if (key && msg->wParam == VK_BACK) return FALSE;
  if (key && msg->wParam == VK_RETURN) {
    ForwardKeyToBrowser(m_browser, msg);
    return TRUE;
  }
  if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_F4) {
    AskExit(m_hWnd, MainWindowHandle());
    return TRUE;
  }
  return ForwardKeyToBrowser(m_browser, msg);
}
