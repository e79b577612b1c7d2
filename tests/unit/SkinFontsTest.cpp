/*
 * Tests CreateSkinFonts and CreatePointFont under GDI+. When the preferred family exists, the
 * fonts have exactly the requested pixel sizes and fallback is 0. When it is absent, the fonts
 * come from kFallbackFontFamily, each size grows by the given amount (1 turns 12 and 13 into 13
 * and 14), and fallback becomes 1. The bigger size is also checked by measured height.
 * CreatePointFont is checked to turn tenths of a point into a negative logical height at the
 * screen's DPI.
 */
#include <gtest/gtest.h>

#include <string>

#include "GdiplusTest.h"
#include "SkinFonts.h"

namespace {
class SkinFontsTest : public GdiplusTest {};

// Families are compared by name, read into a buffer of LF_FACESIZE characters.
std::wstring FamilyName(const Gdiplus::FontFamily& family) {
  wchar_t name[LF_FACESIZE] = {};
  family.GetFamilyName(name, LANG_NEUTRAL);
  return name;
}
}  // namespace

TEST_F(SkinFontsTest, PreferredFamilyGivesBaseSizes) {
  SkinFonts fonts = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {12.0f, 13.0f});
  ASSERT_TRUE(fonts.family && fonts.family->IsAvailable());
  EXPECT_EQ(fonts.fallback, 0);
  ASSERT_EQ(fonts.fonts.size(), 2u);
  EXPECT_TRUE(fonts.fonts[0]->IsAvailable());
  EXPECT_FLOAT_EQ(fonts.fonts[0]->GetSize(), 12.0f);
  EXPECT_FLOAT_EQ(fonts.fonts[1]->GetSize(), 13.0f);
  EXPECT_EQ(fonts.fonts[1]->GetUnit(), Gdiplus::UnitPixel);
}

TEST_F(SkinFontsTest, AbsentFamilyFallsBackOnePixelLarger) {
  SkinFonts preferred = CreateSkinFonts(kPreferredFontFamily, kFallbackFontFamily, {12.0f});
  SkinFonts fonts = CreateSkinFonts(L"No Such Family 7f3a", kFallbackFontFamily, {12.0f, 13.0f}, 1);
  ASSERT_TRUE(fonts.family && fonts.family->IsAvailable());
  EXPECT_EQ(fonts.fallback, 1);
  ASSERT_EQ(fonts.fonts.size(), 2u);
  EXPECT_FLOAT_EQ(fonts.fonts[0]->GetSize(), 13.0f);
  EXPECT_FLOAT_EQ(fonts.fonts[1]->GetSize(), 14.0f);
  // Only the second font is required to be bold.
  EXPECT_EQ(fonts.fonts[1]->GetStyle(), Gdiplus::FontStyleBold);
  Gdiplus::FontFamily fallbackFamily(kFallbackFontFamily);
  EXPECT_EQ(FamilyName(*fonts.family), FamilyName(fallbackFamily));
  // The larger font is larger when measured, not only by its number.
  HDC screen = GetDC(nullptr);
  {
    Gdiplus::Graphics g(screen);
    EXPECT_GT(fonts.fonts[0]->GetHeight(&g), preferred.fonts[0]->GetHeight(&g));
  }
  ReleaseDC(nullptr, screen);
}

TEST_F(SkinFontsTest, PointFontForTheHotKeyField) {
  UniqueHFont font = CreatePointFont(100, L"Arial");
  ASSERT_TRUE(font);
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(font.get(), sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // 100 tenths is 10 pt. At 96 dpi, MulDiv(10, 96, 72) rounds 13.33 to 13, giving -13. The
  // negative sign asks for character height.
  EXPECT_EQ(lf.lfHeight, -MulDiv(10, dpi, 72));
  EXPECT_EQ(std::wstring(lf.lfFaceName), L"Arial");
}
