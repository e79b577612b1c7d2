#pragma once

#include <string>

#include "PageWnd.h"

// The pay page in the upper right of the game window. Links it opens in a
// new window go to the system browser; its "closedBox" call asks the game
// window to close it.
class CPayWnd : public CPageWnd {
 public:
  static constexpr int kWidth = 238;
  static constexpr int kHeight = 270;
  static constexpr UINT kBrowserId = 132;

  CPayWnd(CWnd* owner, std::wstring tag);

  // Back to (game width - 400, 40) over the game window.
  void PlaceOverGame(HWND game);

  void OnClosedBox() override;
  void OnNewWindow3(UINT id, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& urlContext,
                    const std::wstring& url) override;

  std::wstring m_strTag;

 protected:
  POINT PagePosition(const RECT& ownerRect) const override;
  std::wstring PageUrl() const override;
};
