/*
 * Scales 96-DPI layout values to a given DPI, finds the largest DPI at which a window still fits a
 * work area, and tells the DPI and work area of windows and monitors. The per-window and
 * per-monitor DPI calls are looked up by name once and cached in function-local statics. Each
 * query falls back step by step: window DPI to monitor DPI, then to the screen DC's DPI, and
 * finally to 96.
 */
#include "Dpi.h"

#include <algorithm>

// MulDiv rounds instead of truncating: 15 at 120 DPI is 18.75, which gives 19, and 100 at 144
// gives 150.
int ScaleToDpi(int value, int dpi) { return MulDiv(value, dpi, kBaseDpi); }

RECT ScaleRectToDpi(const RECT& rect, int dpi) {
  return RECT{ScaleToDpi(rect.left, dpi), ScaleToDpi(rect.top, dpi), ScaleToDpi(rect.right, dpi),
              ScaleToDpi(rect.bottom, dpi)};
}

SIZE ScaleSizeToDpi(SIZE size, int dpi) { return SIZE{ScaleToDpi(size.cx, dpi), ScaleToDpi(size.cy, dpi)}; }

int FitDpi(int dpi, SIZE size96, SIZE workArea) {
  // Non-positive sizes and DPIs at or below 96 need no search.
  if (dpi <= kBaseDpi || size96.cx <= 0 || size96.cy <= 0) return kBaseDpi;
  // Start from the ratio of the areas and walk down the few DPI the rounding
  // may still put over the edge.
  const double ratio = std::min(static_cast<double>(workArea.cx) / size96.cx,
                                static_cast<double>(workArea.cy) / size96.cy);
  // The truncated area ratio plus one is the highest candidate worth testing, capped at the
  // requested DPI.
  int fit = std::min(dpi, static_cast<int>(ratio * kBaseDpi) + 1);
  while (fit > kBaseDpi) {
    const SIZE scaled = ScaleSizeToDpi(size96, fit);
    if (scaled.cx <= workArea.cx && scaled.cy <= workArea.cy) break;
    // Example: size96 1000x800, work area 1400x1000 and dpi 192 give a ratio of 1.25, so the
    // search starts at 121. At 121 the height is 1008, which is too tall, and at 120 the size is
    // 1250x1000, which fits, so the result is 120.
    --fit;
  }
  // When the ratio is below one, the start value is under 96 and the loop never runs, so this
  // clamp returns 96.
  return std::max(fit, kBaseDpi);
}

namespace {

template <typename Function>
Function LoadCall(const wchar_t* module, const char* name) {
  // An already loaded module is reused. A newly loaded one is never freed, so the cached function
  // stays valid.
  HMODULE loaded = GetModuleHandleW(module);
  if (!loaded) loaded = LoadLibraryW(module);
  return loaded ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name))) : nullptr;
}

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

}  // namespace

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  // Falls back to 96 when no screen DC is available.
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

int WindowDpi(HWND hwnd) {
  // Resolved once on the first call. The static initialisation is thread-safe.
  static const auto getDpiForWindow = LoadCall<GetDpiForWindowCall>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow && hwnd) {
    const UINT dpi = getDpiForWindow(hwnd);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  // Without the per-window call, the DPI of the nearest monitor is used.
  if (hwnd) return MonitorDpi(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
  return SystemDpi();
}

int MonitorDpi(HMONITOR monitor) {
  // shcore.dll arrived with Windows 8.1.
  static const auto getDpiForMonitor = LoadCall<GetDpiForMonitorCall>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  // Only a successful call with a positive vertical DPI is trusted.
  if (getDpiForMonitor && monitor && SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && y > 0)
    return static_cast<int>(y);
  return SystemDpi();
}

namespace {
RECT WorkAreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  // The full primary screen is the default. SPI_GETWORKAREA overwrites it when the call succeeds.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}
}  // namespace

RECT MonitorWorkAreaOf(HWND hwnd) { return WorkAreaOf(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)); }

RECT MonitorWorkAreaAt(POINT pt) { return WorkAreaOf(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST)); }

RECT MonitorRectOf(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // If the monitor cannot be queried, the primary screen's size is used.
  if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) return info.rcMonitor;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
