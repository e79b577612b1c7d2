#include "SkinPaint.h"

#include <objbase.h>
#include <gdiplus.h>

namespace {
// Composes `part` of a frame (in the frame's coordinates) off-screen with
// `paint` and copies it to the same place in `target` in one BitBlt.
void ComposePart(HDC target, const RECT& part, int textHint, const SkinPainter& paint) {
  const int width = part.right - part.left;
  const int height = part.bottom - part.top;
  if (width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    {
      Gdiplus::Graphics g(memory);
      g.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(textHint));
      g.TranslateTransform(static_cast<Gdiplus::REAL>(-part.left), static_cast<Gdiplus::REAL>(-part.top));
      try {
        if (paint) paint(g);
      } catch (...) {
        // A frame that failed to draw still goes out whole; nothing may leave WM_PAINT.
      }
    }
    BitBlt(target, part.left, part.top, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
}
}  // namespace

void ComposeBuffered(HDC target, int width, int height, int textHint, const SkinPainter& paint) {
  ComposePart(target, RECT{0, 0, width, height}, textHint, paint);
}

void PaintBuffered(HWND hwnd, int width, int height, int textHint, const SkinPainter& paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) ComposeBuffered(dc, width, height, textHint, paint);
  EndPaint(hwnd, &ps);
}

void PaintBufferedUpdate(HWND hwnd, int textHint, const SkinPainter& paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) ComposePart(dc, ps.rcPaint, textHint, paint);
  EndPaint(hwnd, &ps);
}
