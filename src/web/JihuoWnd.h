#pragma once

#include <string>

#include "PageWnd.h"

// The account activation page over the game window. Its page reports the
// binding (the session's account-bound flag) and asks its owner, the game
// window, to close it.
class CJihuoWnd : public CPageWnd {
 public:
  static constexpr SIZE kSize96{479, 287};
  static constexpr UINT kBrowserId = 131;

  CJihuoWnd(CWnd* owner, ClientSession& session, std::wstring tag);

  void OnApiSuccess() override;
  void OnDispid1002() override;
  void OnCloseBindPage(std::wstring parameter) override;
  void OnAccountBindSuccess(std::wstring parameter) override;
  void OnNewWindow3(UINT id, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& urlContext,
                    const std::wstring& url) override;

 protected:
  POINT PagePosition(const RECT& ownerRect) const override;
  std::wstring PageUrl() const override;
  std::wstring PageName() const override;
};

// The activation page's address on the portal.
std::wstring ActivationPageUrl();
