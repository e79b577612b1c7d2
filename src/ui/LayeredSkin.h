#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "SkinButton.h"

class SkinImage;

// The composition of a per-pixel-alpha (layered) window: a face image with
// image buttons on it. The parts are kept ready at the display's scale: the
// face's premultiplied pixels (the SkinImage's own, never copied) and the
// window's region made from them. A redraw copies the face's pixels into
// the frame, all of them when the frame is new or was invalidated, else only
// under the buttons drawn last time and now; draws the buttons over them and
// pushes the frame with one UpdateLayeredWindow.
// The window also gets a region of the face's non-transparent pixels, so
// that a fully transparent pixel is outside the window wherever the system
// hit-tests by region rather than by alpha (Wine does).
class LayeredSkin {
 public:
  LayeredSkin() = default;
  ~LayeredSkin();
  LayeredSkin(const LayeredSkin&) = delete;
  LayeredSkin& operator=(const LayeredSkin&) = delete;

  // Composes and shows the window's face. The window becomes layered
  // (WS_EX_LAYERED) and takes the face's size and alpha: fully transparent
  // pixels are neither shown nor hit by the mouse. False when there is no
  // face or the update failed.
  // With `focusRing`, the keyboard focus ring is drawn inside that button
  // rectangle (at `dpi`); the next update without it restores the face there.
  bool Update(HWND hwnd, const SkinImage& face, std::span<const SkinButton> buttons,
              const RECT* focusRing = nullptr, int dpi = 96);

  // The next update composes the whole frame again from the parts.
  void Invalidate() { m_whole = true; }

  // Forgets the frame and the parts made from the face (the next update
  // makes them again): for a face that is about to change.
  void Reset();

  // The composed frame, premultiplied BGRA rows from the top (for tests).
  const std::uint32_t* Pixels() const { return m_bits; }
  SIZE Size() const { return m_size; }

 private:
  bool Prepare(const SkinImage& face);
  HRGN ShapeRegion(const std::uint32_t* face) const;
  void RestoreFromFace(const std::uint32_t* face, const RECT& rect);

  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  std::uint32_t* m_bits = nullptr;
  SIZE m_size{};
  const void* m_faceKey = nullptr;
  HRGN m_region = nullptr;            // the face's shape, kept; the window gets copies
  HWND m_shaped = nullptr;            // the window that has it
  bool m_whole = true;                // the next update composes the whole frame
  std::vector<RECT> m_drawn;          // button rectangles drawn over the face last time
};

// The main window's redraw: see LayeredSkin::Update.
bool UpdateLayeredSkin(HWND hwnd, LayeredSkin& cache, const SkinImage& face, std::span<const SkinButton> buttons,
                       const RECT* focusRing = nullptr, int dpi = 96);
