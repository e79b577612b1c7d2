/*
 * Builds the GDI+ fonts the skins draw with, and GDI fonts sized in tenths of a point. Each font
 * is scaled to the given DPI. SkinFonts owns a family together with fonts made from it.
 */
#include "SkinFonts.h"

#include <objbase.h>
#include <gdiplus.h>

#include <cwchar>

#include "Dpi.h"

SkinFonts::SkinFonts() = default;
SkinFonts::~SkinFonts() {
  fonts.clear();  // fonts before their family
  family.reset();
}
SkinFonts::SkinFonts(SkinFonts&&) noexcept = default;
SkinFonts& SkinFonts::operator=(SkinFonts&&) noexcept = default;

SkinFonts CreateSkinFonts(const wchar_t* preferred, const wchar_t* fallback, std::initializer_list<float> baseSizes,
                          int style, int dpi) {
  SkinFonts result;
  result.family = std::make_unique<Gdiplus::FontFamily>(preferred);
  // If the preferred family is missing, the fallback is used and `fallback` becomes 1. Callers
  // read that flag, for example to lower the label text.
  if (!result.family->IsAvailable()) {
    result.family = std::make_unique<Gdiplus::FontFamily>(fallback);
    result.fallback = 1;
  }
  for (float size : baseSizes) {
    // The fallback family gets one extra base pixel. At twice kBaseDpi, a 13 becomes 26 pixels, or
    // 28 with the fallback family.
    const float pixels = (size + static_cast<float>(result.fallback)) * static_cast<float>(dpi) / kBaseDpi;
    result.fonts.push_back(std::make_unique<Gdiplus::Font>(result.family.get(), pixels, style, Gdiplus::UnitPixel));
  }
  return result;
}

UniqueHFont CreatePointFont(int tenthsOfPoint, const wchar_t* face, int dpi) {
  LOGFONTW lf{};
  // Example: 90 tenths (9 pt) at 96 DPI gives MulDiv(90, 96, 720) = 12. The negative height asks
  // GDI for a 12-pixel character height rather than cell height. A dpi of 0 or below uses
  // SystemDpi().
  lf.lfHeight = -MulDiv(tenthsOfPoint, dpi > 0 ? dpi : SystemDpi(), 720);
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copying at most LF_FACESIZE - 1 characters into the zeroed LOGFONTW leaves the last character
  // 0, so the name stays terminated.
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return UniqueHFont(CreateFontIndirectW(&lf));
}
