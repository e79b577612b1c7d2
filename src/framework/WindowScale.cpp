/*
 * Turns 96-DPI layout values into the scale a skinned window uses. Boxes are scaled from their
 * 96-DPI values. The DPI comes from the monitor the window belongs to and is passed to FitDpi
 * together with that monitor's work-area size. After a DPI change, that monitor is the one under
 * the centre of the system's suggested rectangle.
 */
#include "WindowScale.h"

#include "Dpi.h"

RECT ScaleBoxToDpi(const RECT& box96, int dpi) {
  const int left = ScaleToDpi(box96.left, dpi);
  const int top = ScaleToDpi(box96.top, dpi);
  // The right and bottom edges are the scaled corner plus the scaled width and height, not the
  // scaled 96-DPI edges.
  return RECT{left, top, left + ScaleToDpi(box96.right - box96.left, dpi),
              top + ScaleToDpi(box96.bottom - box96.top, dpi)};
}

int DpiForWindowAt(HWND anchor, SIZE size96) {
  // Without an anchor, the point (0,0) with MONITOR_DEFAULTTOPRIMARY picks the primary monitor,
  // whose top-left corner is the screen origin.
  const int dpi = anchor ? WindowDpi(anchor) : MonitorDpi(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  const RECT work = anchor ? MonitorWorkAreaOf(anchor) : MonitorWorkAreaAt(POINT{0, 0});
  return FitDpi(dpi, size96, SizeOfRect(work));
}

int DpiForDpiChange(WPARAM wParam, const RECT& suggested, SIZE size96) {
  // The centre picks the monitor when the suggested rectangle spans two: {100,50,900,650} gives
  // (100+800/2, 50+600/2) = (500,350).
  const POINT centre{suggested.left + (suggested.right - suggested.left) / 2,
                     suggested.top + (suggested.bottom - suggested.top) / 2};
  return FitDpi(DpiOfDpiChanged(wParam), size96, SizeOfRect(MonitorWorkAreaAt(centre)));
}

RECT SuggestedRectFor(HWND hwnd, LPARAM lParam) {
  RECT rect{};
  // The lParam of WM_DPICHANGED points to the suggested rectangle, given in screen coordinates.
  if (const RECT* suggested = reinterpret_cast<const RECT*>(lParam)) {
    rect = *suggested;
  } else {
    GetWindowRect(hwnd, &rect);  // a malformed message keeps the window where it is
  }
  const HWND parent = GetAncestor(hwnd, GA_PARENT);
  if (parent && parent != GetDesktopWindow()) {
    // Mapping two POINTs converts the RECT's top-left and bottom-right corners into the parent's
    // client coordinates; a top-level window, whose parent is the desktop, keeps screen
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}
