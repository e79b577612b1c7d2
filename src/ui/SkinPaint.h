#pragma once

#include <windows.h>

#include <functional>

namespace Gdiplus {
class Graphics;
}

using SkinPainter = std::function<void(Gdiplus::Graphics&)>;

// Text rendering hints the windows use (GDI+ values).
inline constexpr int kTextHintDefault = 0;
inline constexpr int kTextHintClearTypeGridFit = 5;

// Composes a width x height frame off-screen with `paint` and copies it to
// `target` at (0, 0) in one BitBlt.
void ComposeBuffered(HDC target, int width, int height, int textHint, const SkinPainter& paint);

// The WM_PAINT of a skinned window: the whole skin (width x height) is
// composed off-screen and copied in one go, so nothing flickers. The
// window's WM_ERASEBKGND must return nonzero without erasing.
void PaintBuffered(HWND hwnd, int width, int height, int textHint, const SkinPainter& paint);

// The WM_PAINT of a large skinned window that repaints small parts often:
// only the part that needs painting is composed off-screen and copied in one
// BitBlt. `paint` draws in window coordinates as for PaintBuffered.
void PaintBufferedUpdate(HWND hwnd, int textHint, const SkinPainter& paint);
