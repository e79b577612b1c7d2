#pragma once

#include <windows.h>

#include "SettingsLayout.h"

namespace Gdiplus {
class Font;
class Graphics;
}  // namespace Gdiplus

class SkinImage;
struct SkinButton;

// The face the settings dialog and the crash prompt share, at the places of
// `l`: the frame art in its slices, the body filled below the caption, the
// caption's close button and its title in `captionFont` (none: no title).
void DrawPromptFrame(Gdiplus::Graphics& g, const SettingsLayout& l, const SkinImage& frame, const SkinButton& close,
                     const Gdiplus::Font* captionFont, const wchar_t* title);
