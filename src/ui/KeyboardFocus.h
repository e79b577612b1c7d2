#pragma once

#include <windows.h>

#include <vector>

#include "AccessibleItems.h"

namespace Gdiplus {
class Graphics;
}  // namespace Gdiplus

// Tab / Shift+Tab over the focusable visible items in reading order,
// wrapping; from -1 (nothing focused) forwards gives the first, backwards
// the last. Returns -1 when no item can take the focus.
int NextFocus(const std::vector<AccessibleItem>& items, int current, bool backwards);

// Focus cues: whether the system's UI state lets a focus ring show
// (UISF_HIDEFOCUS, changed by WM_CHANGEUISTATE / WM_UPDATEUISTATE when the
// keyboard is used). Where the system always shows cues (Wine, or the
// "always underline" setting) this is always true, so a window draws its
// ring only on an item the keyboard focused, never on one the mouse used.
bool FocusCuesShown(HWND hwnd);
// Shows the cues in the whole top-level window (after a key was used).
void ShowFocusCues(HWND hwnd);

// Draws the focus ring in the skin's gold around `rect` (inside it).
void DrawFocusRing(Gdiplus::Graphics& g, const RECT& rect, int dpi);
