#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Image;
}  // namespace Gdiplus

// A skin decoded once into premultiplied BGRA pixels of our own, at the
// size it is drawn at, with a GDI+ bitmap over them for drawing: nothing of
// the file (its bytes, GDI+'s own decoding) is kept. A layered window copies
// the pixels as they are; GDI+ draws this format without converting it.
class SkinImage {
 public:
  SkinImage() = default;
  ~SkinImage();
  SkinImage(SkinImage&& other) noexcept;
  SkinImage& operator=(SkinImage&& other) noexcept;
  SkinImage(const SkinImage&) = delete;
  SkinImage& operator=(const SkinImage&) = delete;

  Gdiplus::Image* Get() const { return m_image; }
  explicit operator bool() const { return m_image != nullptr; }
  // 0 for a null image.
  int Width() const;
  int Height() const;
  // Premultiplied BGRA rows from the top, Width() pixels each; null for a
  // null image.
  const std::uint32_t* Pixels() const { return m_image ? m_pixels.data() : nullptr; }
  void Reset();

  // Decodes PNG (or any GDI+-readable) bytes; false, leaving `out` as it
  // was, when the bytes cannot be copied or decoded.
  friend bool LoadImageBytes(const void* data, std::size_t size, SkinImage& out);
  // Takes the pixels of a decoded or drawn bitmap; false, leaving this
  // image as it was, when GDI+ cannot hand them over.
  bool TakePixelsOf(Gdiplus::Bitmap& bitmap);

 private:
  Gdiplus::Image* m_image = nullptr;  // a bitmap over m_pixels
  std::vector<std::uint32_t> m_pixels;
};

bool LoadImageBytes(const void* data, std::size_t size, SkinImage& out);

// Loads resource `id` of type "PNG" from `module` (the executable when
// null). False, leaving `out` as it was, when the resource is missing or
// cannot be decoded.
bool LoadPngResource(UINT id, SkinImage& out, HMODULE module = nullptr);

// The art comes in three sets, drawn for 96, 144 and 192 DPI; the 1.5x and
// 2x sets sit at IDP_SET_150 and IDP_SET_200 above the 1x ids.

// The set a window at `dpi` draws from: the nearest at or above it (the 2x
// set above 192 DPI).
int ArtSetForDpi(int dpi);
// The resource id of skin `id` in the set drawn for `artSetDpi`.
UINT SkinResourceId(UINT id, int artSetDpi);
// The pixel size of skin `id` at `dpi`: each cell of a state strip is
// scaled on its own, so the cells stay equal. Unknown ids scale `size96`.
SIZE ScaledSkinSize(UINT id, SIZE size96, int dpi);

// Loads skin `id` for a window at `dpi`: from its set (the next one that is
// present when the resources lack it), resampled cell by cell to the size
// ScaledSkinSize gives when the set was drawn for another DPI.
// The program's own art is taken from the preloaded set (SkinPreload.h)
// when that holds `id` at `dpi`.
bool LoadPngResource(UINT id, SkinImage& out, int dpi, HMODULE module = nullptr);
// The same, always decoded here and now.
bool DecodePngResource(UINT id, SkinImage& out, int dpi, HMODULE module = nullptr);
