#pragma once

#include <windows.h>

#include <array>
#include <string>

// The main window's face: where its six image buttons stand, which one the
// pointer is over, and where its links lead.

enum MainButton : int { kBtnClose, kBtnMinimise, kBtnHome, kBtnPay, kBtnService, kBtnForum, kBtnSpare, kMainButtons };

using MainButtonRects = std::array<RECT, kMainButtons>;
using HoverFlags = std::array<int, kMainButtons>;

// Window coordinates of the buttons; the spare one is never hit.
MainButtonRects MainButtonLayout();
inline constexpr RECT kMainPageRect{274, 205, 928, 619};

// The first button containing the point, in the order close, minimise,
// home, pay, service, forum, spare; -1 when none.
int HitTestMainButton(const MainButtonRects& rects, POINT point);

struct MainHover {
  bool redraw = false;      // a flag changed: the face must be recomposed
  bool handCursor = false;  // over the close or minimise button
};

// Moves the hover state to the button under the point (only one at a time).
MainHover TrackMainHover(HoverFlags& flags, const MainButtonRects& rects, POINT point);

// Where a link button leads (empty for the other buttons).
std::wstring MainLinkUrl(int button);

// Whether closing the main window ends the client, or only hides it in the
// tray (policy 1, unless the tray's Exit asked).
bool IsRealExit(int closeType, int forceExit);
