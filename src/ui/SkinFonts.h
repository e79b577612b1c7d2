#pragma once

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace Gdiplus {
class Font;
class FontFamily;
}  // namespace Gdiplus

// The UI family the skins are designed for, and the one used when it is absent.
inline constexpr wchar_t kPreferredFontFamily[] = L"\u5FAE\u8F6F\u96C5\u9ED1";  // 微软雅黑
inline constexpr wchar_t kFallbackFontFamily[] = L"\u5B8B\u4F53";              // 宋体

struct SkinFonts {
  SkinFonts();
  ~SkinFonts();
  SkinFonts(SkinFonts&&) noexcept;
  SkinFonts& operator=(SkinFonts&&) noexcept;

  std::unique_ptr<Gdiplus::FontFamily> family;
  std::vector<std::unique_ptr<Gdiplus::Font>> fonts;  // in the order of the sizes asked for
  // 1 when the fallback family is in use: windows then set text one pixel
  // larger (done here) and some texts a pixel or two lower.
  int fallback = 0;
};

// Creates the family `preferred` (or `fallback` when it is not installed)
// and one font per base size: size + fallback flag pixels, in `style`,
// scaled from 96 DPI to `dpi` (the sizes are pixel heights).
SkinFonts CreateSkinFonts(const wchar_t* preferred, const wchar_t* fallback, std::initializer_list<float> baseSizes,
                          int style = 0, int dpi = 96);

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueHFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;

// A classic GDI font of `tenthsOfPoint` / 10 points in `face`, for a
// system control (the boss-key field uses 10-point Arial), at `dpi`
// (0: the system DPI).
UniqueHFont CreatePointFont(int tenthsOfPoint, const wchar_t* face, int dpi = 0);
