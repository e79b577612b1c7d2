/*
 * Paints the face shared by the skinned prompts from a SettingsLayout. Slices of the frame image
 * are stretched to their places, the body is filled over them, and then the close button and the
 * title are drawn. Each later step paints over the earlier ones, so the title and button sit on
 * top. A missing frame image skips only the slices.
 */
#include "PromptFrame.h"

#include <objbase.h>
#include <gdiplus.h>

#include "SkinButton.h"
#include "SkinDraw.h"
#include "SkinImage.h"

namespace {
constexpr Gdiplus::ARGB kCaptionText = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kBodyFill = 0xFFFAFAFA;
}  // namespace

void DrawPromptFrame(Gdiplus::Graphics& g, const SettingsLayout& l, const SkinImage& frame, const SkinButton& close,
                     const Gdiplus::Font* captionFont, const wchar_t* title) {
  if (Gdiplus::Image* image = frame.Get()) {
    for (const SettingsLayout::Slice& slice : l.frame) {
      const RECT& to = slice.to;
      const RECT& from = slice.from;
      // The source is the slice's `from` box, in pixels of an image loaded at the same DPI; the
      // destination is its `to` box.
      g.DrawImage(image, Gdiplus::Rect(to.left, to.top, to.right - to.left, to.bottom - to.top), from.left, from.top,
                  from.right - from.left, from.bottom - from.top, Gdiplus::UnitPixel);
    }
  }
  Gdiplus::SolidBrush fill{Gdiplus::Color(kBodyFill)};
  g.FillRectangle(&fill, RectFromBounds(l.body.left, l.body.top, l.body.right, l.body.bottom));
  DrawButton(g, close);
  // With no caption font or no title, the title step is skipped; the frame, body and close button
  // are still drawn.
  if (captionFont && title) {
    Gdiplus::SolidBrush white{Gdiplus::Color(kCaptionText)};
    g.DrawString(title, -1, captionFont,
                 Gdiplus::PointF(static_cast<Gdiplus::REAL>(l.title.x), static_cast<Gdiplus::REAL>(l.title.y)), &white);
  }
}
