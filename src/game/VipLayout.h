#pragma once

#include <windows.h>

// Where everything of the VIP message window stands at a DPI, scaled from
// its 96-DPI design (831 x 673 with a 30-pixel caption over the page).
struct VipLayout {
  int dpi = 96;
  SIZE size{};
  RECT caption{};  // drawn by the window, a drag strip but for the close button
  RECT browser{};  // the rest, the page
  RECT close{};
  RECT icon{};
  POINT title{};
};

VipLayout LayOutVip(int dpi);

inline constexpr SIZE kVipSize96{831, 673};
inline constexpr int kVipCaptionHeight96 = 30;
