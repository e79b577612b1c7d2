#pragma once

#include <windows.h>

// Display scaling. Layouts are written in 96-DPI units and scaled with
// ScaleToDpi; the calls that tell a window's or a monitor's DPI exist only
// on newer systems and are loaded at run time, so the client still starts
// on Windows 7 (where every window has the system DPI).

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

inline constexpr int kBaseDpi = 96;

// A 96-DPI length at `dpi` (rounded half away from zero, as MulDiv does).
int ScaleToDpi(int value, int dpi);
RECT ScaleRectToDpi(const RECT& rect, int dpi);
SIZE ScaleSizeToDpi(SIZE size, int dpi);

// The largest DPI not above `dpi` at which a window of `size96` (its 96-DPI
// size) fits inside `workArea` (pixels). Never below 96: a screen too small
// for the 96-DPI size keeps it.
int FitDpi(int dpi, SIZE size96, SIZE workArea);

// The DPI a WM_DPICHANGED carries in its wParam (both words are equal).
inline int DpiOfDpiChanged(WPARAM wParam) { return LOWORD(wParam); }

// The system DPI (the primary monitor's at logon).
int SystemDpi();
// The DPI of the monitor a window is on, or the system DPI where the
// system cannot tell.
int WindowDpi(HWND hwnd);
// The DPI of a monitor, or the system DPI where the system cannot tell.
int MonitorDpi(HMONITOR monitor);

// The work area (screen less task bars) of the monitor a window is on, or
// of the monitor nearest a point.
RECT MonitorWorkAreaOf(HWND hwnd);
RECT MonitorWorkAreaAt(POINT pt);
// The whole screen of the monitor a window is on, task bars included.
RECT MonitorRectOf(HWND hwnd);
inline SIZE SizeOfRect(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }
