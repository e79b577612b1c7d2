#pragma once

#include <windows.h>

namespace Gdiplus {
class Graphics;
class Image;
class RectF;
}  // namespace Gdiplus

// How the cells of a state strip run: downwards or rightwards.
enum class Strip { Vertical, Horizontal };

// Draws the whole image stretched into (left, top)-(right, bottom). A null
// image draws nothing.
void DrawWholeImage(Gdiplus::Graphics& g, Gdiplus::Image* image, int left, int top, int right, int bottom);

// Draws cell `state` of a state strip into `rect`.
// cells == 0: the cell is as large as the rectangle (cell k starts at k
//   times its height or width), so a rectangle larger than the cells reaches
//   into the next cell or past the image.
// cells > 0: the strip holds that many equal cells; the cell is cut by its
//   own size and drawn unscaled, centred in the rectangle, so a larger
//   rectangle never shows a neighbouring cell.
// A null image or a state outside the strip draws nothing.
void DrawStateCell(Gdiplus::Graphics& g, Gdiplus::Image* image, const RECT& rect, int state, Strip strip,
                   int cells = 0);

Gdiplus::RectF RectFromBounds(int left, int top, int right, int bottom);
