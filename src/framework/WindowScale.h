#pragma once

#include <windows.h>

// The scale a skinned window lays itself out at: the DPI of the monitor it
// belongs to, lowered where its scaled size would not fit that monitor's
// work area. Its boxes are scaled from their 96-DPI values.

// A 96-DPI box whose size must match art scaled cell by cell: its corner
// and its size are scaled each on their own, so the box is exactly as large
// as the scaled cell (scaling both edges could make it a pixel smaller or
// larger).
RECT ScaleBoxToDpi(const RECT& box96, int dpi);

// The DPI for a window of `size96` that appears beside `anchor` (its owner,
// or itself where it has none): the DPI of the anchor's monitor, fitted to
// that monitor's work area. Without an anchor, the primary monitor's.
int DpiForWindowAt(HWND anchor, SIZE size96);

// The DPI for a window of `size96` after a WM_DPICHANGED, fitted to the
// work area of the monitor the suggested rectangle lies on.
int DpiForDpiChange(WPARAM wParam, const RECT& suggested, SIZE size96);

// The suggested rectangle of a WM_DPICHANGED in the coordinates the window
// is placed in: the screen's for a top-level window, its parent's client
// area for one with a parent.
RECT SuggestedRectFor(HWND hwnd, LPARAM lParam);
