/*
 * Composes a layered window's frame in a 32-bit top-down DIB section. Prepare builds the DIB and
 * the shape region once per face, keyed by the face's pixel pointer. Update copies face pixels
 * into the frame, draws the buttons and an optional focus ring over them with GDI+, then pushes
 * the frame with UpdateLayeredWindow. After the first full copy, only the rectangles listed in
 * m_drawn and the current buttons are restored. Reset frees every GDI object, so the next Update
 * rebuilds from scratch.
 */
#include "LayeredSkin.h"

#include <objbase.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "KeyboardFocus.h"
#include "SkinDraw.h"
#include "SkinImage.h"

namespace {
// GDI+ drawing straight into the frame's pixels, with premultiplied alpha as
// UpdateLayeredWindow wants it.
std::unique_ptr<Gdiplus::Bitmap> WrapPixels(std::uint32_t* bits, SIZE size) {
  // The stride is width times 4 bytes, matching the DIB's unpadded 32-bit rows, so GDI+ draws
  // straight into the frame's memory.
  return std::make_unique<Gdiplus::Bitmap>(size.cx, size.cy, size.cx * 4, PixelFormat32bppPARGB,
                                           reinterpret_cast<BYTE*>(bits));
}
}  // namespace

LayeredSkin::~LayeredSkin() { Reset(); }

void LayeredSkin::Reset() {
  if (m_dc) {
    // The original bitmap is selected back before the DC is deleted, so the DIB is no longer
    // selected when it is deleted next.
    SelectObject(m_dc, m_oldBitmap);
    DeleteDC(m_dc);
  }
  if (m_bitmap) DeleteObject(m_bitmap);
  if (m_region) DeleteObject(m_region);
  m_dc = nullptr;
  m_bitmap = nullptr;
  m_oldBitmap = nullptr;
  m_bits = nullptr;
  m_size = SIZE{};
  m_faceKey = nullptr;
  m_region = nullptr;
  m_shaped = nullptr;
  m_whole = true;
  m_drawn.clear();
}

bool LayeredSkin::Prepare(const SkinImage& face) {
  // The same face pixel pointer means the frame is already built for this face. A different face
  // rebuilds everything.
  if (m_dc && m_faceKey == face.Pixels()) return true;
  Reset();
  const SIZE size{face.Width(), face.Height()};
  // A face with no size or no pixels leaves the cache empty and returns false.
  if (size.cx <= 0 || size.cy <= 0 || !face.Pixels()) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;  // rows from the top, as the face's pixels run
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  m_dc = CreateCompatibleDC(screen);
  m_bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  // Any failed step releases what was already created, so the cache is never left half-built.
  if (!m_dc || !m_bitmap || !bits) {
    Reset();
    return false;
  }
  m_oldBitmap = SelectObject(m_dc, m_bitmap);
  m_bits = static_cast<std::uint32_t*>(bits);
  m_size = size;
  m_region = ShapeRegion(face.Pixels());
  m_faceKey = face.Pixels();
  // The first Update after Prepare copies the whole face into the new frame.
  m_whole = true;
  return true;
}

void LayeredSkin::RestoreFromFace(const std::uint32_t* face, const RECT& rect) {
  // Clamps the rectangle to the frame and copies it row by row. Frame and face share one stride,
  // so a single offset indexes both: row 3 at x 10 in a 355-wide frame is 3*355+10 = 1075.
  const LONG left = std::max<LONG>(rect.left, 0);
  const LONG top = std::max<LONG>(rect.top, 0);
  const LONG right = std::min<LONG>(rect.right, m_size.cx);
  const LONG bottom = std::min<LONG>(rect.bottom, m_size.cy);
  if (left >= right || top >= bottom) return;
  for (LONG y = top; y < bottom; ++y) {
    const size_t at = static_cast<size_t>(y) * m_size.cx + left;
    std::memcpy(m_bits + at, face + at, static_cast<size_t>(right - left) * 4);
  }
}

HRGN LayeredSkin::ShapeRegion(const std::uint32_t* face) const {
  std::vector<RECT> runs;
  for (LONG y = 0; y < m_size.cy; ++y) {
    const std::uint32_t* row = face + static_cast<size_t>(y) * m_size.cx;
    LONG x = 0;
    while (x < m_size.cx) {
      while (x < m_size.cx && (row[x] >> 24) == 0) ++x;
      const LONG start = x;
      while (x < m_size.cx && (row[x] >> 24) != 0) ++x;
      if (x > start) runs.push_back(RECT{start, y, x, y + 1});
    }
  }
  std::vector<BYTE> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(runs.size());
  header->nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  header->rcBound = RECT{0, 0, m_size.cx, m_size.cy};
  std::memcpy(data.data() + sizeof(RGNDATAHEADER), runs.data(), runs.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
}

bool LayeredSkin::Update(HWND hwnd, const SkinImage& face, std::span<const SkinButton> buttons,
                         const RECT* focusRing, int dpi) {
  if (!face || !Prepare(face)) return false;
  const std::uint32_t* facePixels = face.Pixels();
  // GdiFlush finishes pending GDI work on the DIB before its memory is written directly.
  GdiFlush();
  if (m_whole) {
    std::memcpy(m_bits, facePixels, static_cast<size_t>(m_size.cx) * m_size.cy * 4);
    m_whole = false;
  } else {
    // Restoring both last time's drawings and the current button rectangles means a moved button
    // or a removed ring leaves no trace.
    for (const RECT& rect : m_drawn) RestoreFromFace(facePixels, rect);
    for (const SkinButton& button : buttons) RestoreFromFace(facePixels, button.rect);
  }
  m_drawn.clear();
  // GDI+ is set up only when there is something to draw over the face.
  if (!buttons.empty() || focusRing) {
    auto target = WrapPixels(m_bits, m_size);
    Gdiplus::Graphics g(target.get());
    for (const SkinButton& button : buttons) {
      DrawButton(g, button);
      m_drawn.push_back(button.rect);
    }
    if (focusRing) {
      DrawFocusRing(g, *focusRing, dpi);
      m_drawn.push_back(*focusRing);
    }
  }

  const LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  // The layered style is added only when it is missing; UpdateLayeredWindow requires it.
  if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  RECT window{};
  GetWindowRect(hwnd, &window);
  POINT destination{window.left, window.top};
  POINT source{0, 0};
  SIZE size = m_size;
  // Uses per-pixel alpha from the premultiplied frame, with a constant alpha of 255 so no extra
  // fading is applied.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  HDC screen = GetDC(nullptr);
  // The frame is shown at the window's current screen position, and the window takes the frame's
  // size.
  const BOOL ok = UpdateLayeredWindow(hwnd, screen, &destination, &size, m_dc, &source, 0, &blend, ULW_ALPHA);
  ReleaseDC(nullptr, screen);
  // The region is applied only after a successful update and once per window. If the copy or
  // SetWindowRgn fails, the copy is freed here, because the window only takes ownership on
  // success.
  if (ok && m_shaped != hwnd && m_region) {
    // The window owns the copy it is given; the shape stays here for the next window.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region && CombineRgn(region, m_region, nullptr, RGN_COPY) != ERROR && SetWindowRgn(hwnd, region, FALSE)) {
      m_shaped = hwnd;
    } else if (region) {
      DeleteObject(region);
    }
  }
  return ok != FALSE;
}

bool UpdateLayeredSkin(HWND hwnd, LayeredSkin& cache, const SkinImage& face, std::span<const SkinButton> buttons,
                       const RECT* focusRing, int dpi) {
  return cache.Update(hwnd, face, buttons, focusRing, dpi);
}
