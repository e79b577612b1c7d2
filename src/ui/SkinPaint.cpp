#include "SkinPaint.h"

#include <objbase.h>
#include <gdiplus.h>

void ComposeBuffered(HDC target, int width, int height, int textHint, const SkinPainter& paint) {
  if (width <= 0 || height <= 0) return;
  HDC memory = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    {
      Gdiplus::Graphics g(memory);
      g.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(textHint));
      try {
        if (paint) paint(g);
      } catch (...) {
        // A frame that failed to draw still goes out whole; nothing may leave WM_PAINT.
      }
    }
    BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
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
  const RECT part = ps.rcPaint;
  const int width = part.right - part.left;
  const int height = part.bottom - part.top;
  if (dc && width > 0 && height > 0) {
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    if (memory && bitmap) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      {
        Gdiplus::Graphics g(memory);
        g.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(textHint));
        g.TranslateTransform(static_cast<Gdiplus::REAL>(-part.left), static_cast<Gdiplus::REAL>(-part.top));
        try {
          if (paint) paint(g);
        } catch (...) {
          // Nothing may leave WM_PAINT.
        }
      }
      BitBlt(dc, part.left, part.top, width, height, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
  }
  EndPaint(hwnd, &ps);
}
