/*
 * Provides keyboard-focus helpers for skinned items: cycling focus over an item list, reading and
 * setting the window's focus-cue state, and drawing the focus ring.
 */
#include "KeyboardFocus.h"

#include <objbase.h>
#include <gdiplus.h>

#include "SkinColors.h"

int NextFocus(const std::vector<AccessibleItem>& items, int current, bool backwards) {
  const int count = static_cast<int>(items.size());
  if (count == 0) return -1;
  // From nothing (or from an index no longer there) start just outside the row.
  int at = (current < 0 || current >= count) ? (backwards ? count : -1) : current;
  // At most count steps are taken, so a list with nothing focusable ends instead of looping
  // forever.
  for (int step = 0; step < count; ++step) {
    // Adding count before the modulo keeps the backward step non-negative. With 4 items, moving
    // forward from -1 gives 0, and moving backward from 4 gives 3.
    at = backwards ? (at - 1 + count) % count : (at + 1) % count;
    if (items[at].visible && items[at].focusable) return at;
  }
  return -1;
}

bool FocusCuesShown(HWND hwnd) {
  const LRESULT state = SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0);
  return (state & UISF_HIDEFOCUS) == 0;
}

void ShowFocusCues(HWND hwnd) {
  // The cue state changes at the root window, so every child of the top-level window shares it.
  const HWND top = GetAncestor(hwnd, GA_ROOT);
  SendMessageW(top ? top : hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

void DrawFocusRing(Gdiplus::Graphics& g, const RECT& rect, int dpi) {
  // The pen is 2 pixels scaled by DPI, so 4 at 192, with 96 used when dpi is not positive. The
  // rectangle is inset by half the width so that the stroke stays inside rect.
  const float width = static_cast<float>(MulDiv(2, dpi > 0 ? dpi : 96, 96));
  const float half = width / 2.0f;
  const float w = static_cast<float>(rect.right - rect.left) - width;
  const float h = static_cast<float>(rect.bottom - rect.top) - width;
  if (w <= 0.0f || h <= 0.0f) return;
  Gdiplus::Pen pen(Gdiplus::Color(SkinColor::kFocusGold), width);
  const auto mode = g.GetSmoothingMode();
  // Antialiasing is off while the ring is drawn, and the caller's smoothing mode is restored
  // afterwards.
  g.SetSmoothingMode(Gdiplus::SmoothingModeNone);
  g.DrawRectangle(&pen, static_cast<float>(rect.left) + half, static_cast<float>(rect.top) + half, w, h);
  g.SetSmoothingMode(mode);
}
