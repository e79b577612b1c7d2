#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "PageWnd.h"
#include "SkinFonts.h"
#include "SkinImage.h"
#include "VipLayout.h"
#include "VipTitle.h"

// The VIP customer-service chat: a skinned caption (30 pixels at 96 DPI; icon, status
// title, close button) over the chat page. The game window creates it
// hidden on WM_SHOWVIPMSG and destroys it on WM_CLOSEVIPMSG, which this
// window posts to it when the user or the page closes the chat.
class CVipmsgWnd : public CPageWnd {
 public:
  static constexpr UINT kBrowserId = 153;

  // `showOnLoad` non-zero: the window shows itself once the page has
  // loaded. `onOffline` is called when the page reports the serving person
  // offline (the game window stops its VIP alert); empty without a game window.
  CVipmsgWnd(const std::wstring& pageUrl, CWnd* gameWindow, ClientSession& session, int showOnLoad,
             std::function<void()> onOffline = {});
  ~CVipmsgWnd() override;

  const std::wstring& Title() const { return m_strTitle; }
  RECT CloseRect() const { return m_layout.close; }
  int CloseState() const { return m_nCloseState; }

  // The caption's title and close button, then the page. Tab and F6 move
  // the keyboard between the close button and the page (Tab leaves the
  // page when the page does not use it); Enter or Space on it closes.
  std::vector<AccessibleItem> AccessibleItems() const override;
  enum VipItem { kTitleItem, kCloseItem, kPageItem };

  // Script bridge.
  void OnApiClose() override;
  void OnDialogBoxTopInfo(std::wstring text) override;

  // Browser events.
  void OnDocumentComplete(UINT id, IDispatch* disp, const std::wstring& url) override;
  void OnNewWindow3(UINT id, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& urlContext,
                    const std::wstring& url) override;
  void OnWindowClosing(UINT id, bool isChildWindow, bool& cancel) override;

 protected:
  POINT PagePosition(const RECT& ownerRect) const override;
  RECT BrowserRect() const override;
  // Lays the caption out at `dpi` and loads its art and font for it.
  void ApplyDpi(int dpi) override;
  std::wstring PageUrl() const override { return m_strUrl; }
  std::wstring PageName() const override { return L"客服聊天"; }
  void Press(int index) override;
  void RepaintRing(int, int) override { InvalidateRect(m_hWnd, &m_layout.caption, FALSE); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  void ReleaseSkin();
  void OnPaint();
  BOOL OnEraseBackground(HDC dc);
  void OnMouseMove(POINT pt);
  void OnLButtonDown(POINT pt);
  void OnLButtonUp(POINT pt);
  // Asks the game window to close and delete this window.
  void RequestClose();
  // What a click on the close button does; the mouse and the default action both end here.
  void PressClose();
  // Keys for the caption's close button, or leaving the page; true when handled.
  bool OnCaptionKey(MSG& msg);

  std::wstring m_strUrl;
  int m_nShowOnLoad;
  std::function<void()> m_onOffline;
  std::wstring m_strTitle = kVipTitleConnecting;
  SkinImage m_caption;
  SkinImage m_icon;
  SkinImage m_close;
  SkinFonts m_fonts;
  VipLayout m_layout = LayOutVip(96);
  int m_nCloseState = 0;  // 0 normal, 1 hover, 2 pressed

};
