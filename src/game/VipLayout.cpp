/*
 * Scales the VIP window's 96-DPI design rectangles and points to a given DPI.
 */
#include "VipLayout.h"

#include "Dpi.h"
#include "WindowScale.h"

VipLayout LayOutVip(int dpi) {
  const int w = kVipSize96.cx;
  const int h = kVipSize96.cy;
  VipLayout l;
  l.dpi = dpi;
  l.size = ScaleSizeToDpi(kVipSize96, dpi);
  l.caption = ScaleRectToDpi({0, 0, w, kVipCaptionHeight96}, dpi);
  l.browser = ScaleRectToDpi({0, kVipCaptionHeight96, w, h}, dpi);
  // The close strip's cells are 40 x 20, at the right edge.
  const RECT close = ScaleBoxToDpi({0, 2, 40, 22}, dpi);
  // The close box starts at x 0, so its scaled right edge is its width, and the button is anchored
  // to the window's right edge.
  l.close = RECT{l.size.cx - close.right, close.top, l.size.cx, close.bottom};
  l.icon = ScaleBoxToDpi({10, 1, 32, 27}, dpi);
  l.title = POINT{ScaleToDpi(35, dpi), ScaleToDpi(10, dpi)};
  return l;
}
