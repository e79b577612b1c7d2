/*
 * Draws whole images and single cells of state strips, and converts edge bounds to a GDI+ RectF.
 * DrawStateCell picks the source cell from the state and the strip direction. The cells argument
 * decides whether the cell size comes from the rectangle or from the image.
 */
#include "SkinDraw.h"

#include <objbase.h>
#include <gdiplus.h>

#include <algorithm>

void DrawWholeImage(Gdiplus::Graphics& g, Gdiplus::Image* image, int left, int top, int right, int bottom) {
  if (!image) return;
  const auto w = static_cast<INT>(image->GetWidth());
  const auto h = static_cast<INT>(image->GetHeight());
  g.DrawImage(image, Gdiplus::Rect(left, top, right - left, bottom - top), 0, 0, w, h, Gdiplus::UnitPixel);
}

void DrawStateCell(Gdiplus::Graphics& g, Gdiplus::Image* image, const RECT& rect, int state, Strip strip,
                   int cells) {
  if (!image || state < 0) return;
  const int rw = rect.right - rect.left;
  const int rh = rect.bottom - rect.top;
  if (rw <= 0 || rh <= 0) return;
  if (cells <= 0) {
    // cells is 0, so the cell is rectangle-sized. In a horizontal strip with a 12-wide box, state
    // 1 reads from source x 12.
    const INT sx = strip == Strip::Horizontal ? state * rw : 0;
    const INT sy = strip == Strip::Vertical ? state * rh : 0;
    g.DrawImage(image, Gdiplus::Rect(rect.left, rect.top, rw, rh), sx, sy, rw, rh, Gdiplus::UnitPixel);
    return;
  }
  // A state past the last cell draws nothing.
  if (state >= cells) return;
  const int iw = static_cast<int>(image->GetWidth());
  const int ih = static_cast<int>(image->GetHeight());
  const int cw = strip == Strip::Horizontal ? iw / cells : iw;
  // For OK's vertical strip with 2 cells and an image 42 high, ch is 21. In a 24-high box, h is
  // 21, drawn at top + 1; state 1 reads from source y 21.
  const int ch = strip == Strip::Vertical ? ih / cells : ih;
  const int w = std::min(cw, rw);
  const int h = std::min(ch, rh);
  const int sx = strip == Strip::Horizontal ? state * cw : 0;
  const int sy = strip == Strip::Vertical ? state * ch : 0;
  g.DrawImage(image, Gdiplus::Rect(rect.left + (rw - w) / 2, rect.top + (rh - h) / 2, w, h), sx, sy, w, h,
              Gdiplus::UnitPixel);
}

Gdiplus::RectF RectFromBounds(int left, int top, int right, int bottom) {
  return Gdiplus::RectF(static_cast<Gdiplus::REAL>(left), static_cast<Gdiplus::REAL>(top),
                        static_cast<Gdiplus::REAL>(right - left), static_cast<Gdiplus::REAL>(bottom - top));
}
