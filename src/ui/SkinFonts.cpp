#include "SkinFonts.h"

#include <objbase.h>
#include <gdiplus.h>

#include <cwchar>

SkinFonts::SkinFonts() = default;
SkinFonts::~SkinFonts() {
  fonts.clear();  // fonts before their family
  family.reset();
}
SkinFonts::SkinFonts(SkinFonts&&) noexcept = default;
SkinFonts& SkinFonts::operator=(SkinFonts&&) noexcept = default;

SkinFonts CreateSkinFonts(const wchar_t* preferred, const wchar_t* fallback, std::initializer_list<float> baseSizes,
                          int style) {
  SkinFonts result;
  result.family = std::make_unique<Gdiplus::FontFamily>(preferred);
  if (!result.family->IsAvailable()) {
    result.family = std::make_unique<Gdiplus::FontFamily>(fallback);
    result.fallback = 1;
  }
  for (float size : baseSizes) {
    result.fonts.push_back(std::make_unique<Gdiplus::Font>(result.family.get(), size + result.fallback, style,
                                                           Gdiplus::UnitPixel));
  }
  return result;
}

UniqueHFont CreatePointFont(int tenthsOfPoint, const wchar_t* face) {
  LOGFONTW lf{};
  HDC screen = GetDC(nullptr);
  lf.lfHeight = -MulDiv(tenthsOfPoint, GetDeviceCaps(screen, LOGPIXELSY), 720);
  ReleaseDC(nullptr, screen);
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return UniqueHFont(CreateFontIndirectW(&lf));
}
