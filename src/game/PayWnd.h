#pragma once

#include <string>

#include "PageWnd.h"

// The pay page in the upper right of the game window. Links it opens in a
// new window go to the system browser; its "closedBox" call asks the game
// window to close it.
class CPayWnd : public CPageWnd {
 public:
  static constexpr SIZE kSize96{238, 270};
  static constexpr UINT kBrowserId = 132;

  CPayWnd(CWnd* owner, ClientSession& session, std::wstring tag);

  // Back to its place over the game window (PayPositionOverGame).
  void PlaceOverGame(HWND game);

  void OnClosedBox() override;
  void OnNewWindow3(UINT id, IDispatch** ppDisp, bool& cancel, DWORD flags, const std::wstring& urlContext,
                    const std::wstring& url) override;

 protected:
  POINT PagePosition(const RECT& ownerRect) const override;
  std::wstring PageUrl() const override;
  std::wstring PageName() const override;
};

// Where the pay window stands over a game window `gameWidth` wide, in the
// game window's coordinates: 400 from its right edge and 40 from its top,
// both scaled to `dpi`.
POINT PayPositionOverGame(int gameWidth, int dpi);
