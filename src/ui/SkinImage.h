#pragma once

#include <windows.h>

#include <cstddef>

namespace Gdiplus {
class Image;
}

// A GDI+ image decoded from PNG bytes, together with the memory block the
// image keeps reading from: both are freed together, image first.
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
  void Reset();

  // Decodes PNG (or any GDI+-readable) bytes; false, leaving `out` as it
  // was, when the bytes cannot be copied or decoded.
  friend bool LoadImageBytes(const void* data, std::size_t size, SkinImage& out);

 private:
  Gdiplus::Image* m_image = nullptr;
  HGLOBAL m_block = nullptr;
};

bool LoadImageBytes(const void* data, std::size_t size, SkinImage& out);

// Loads resource `id` of type "PNG" from `module` (the executable when
// null). False, leaving `out` as it was, when the resource is missing or
// cannot be decoded.
bool LoadPngResource(UINT id, SkinImage& out, HMODULE module = nullptr);
