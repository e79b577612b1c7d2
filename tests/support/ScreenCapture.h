#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// What is on the screen, as another program (or the player) sees it.
struct ScreenPixels {
  RECT area{};
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row from the top
  std::uint32_t At(int x, int y) const;  // screen coordinates inside `area`
  bool operator==(const ScreenPixels& other) const { return pixels == other.pixels; }
};
ScreenPixels CaptureScreen(const RECT& area);

// Pixels inside `area` whose colour `matches`.
template <typename Match>
int CountPixels(const ScreenPixels& shot, Match matches) {
  int count = 0;
  for (std::uint32_t p : shot.pixels) count += matches((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) ? 1 : 0;
  return count;
}

// Pixels of `shot` inside `area` (screen coordinates) that are exactly `rgb` (0x00RRGGBB).
inline int CountColourIn(const ScreenPixels& shot, const RECT& area, std::uint32_t rgb) {
  int count = 0;
  for (LONG y = area.top; y < area.bottom; ++y) {
    for (LONG x = area.left; x < area.right; ++x) count += shot.At(x, y) == rgb ? 1 : 0;
  }
  return count;
}

// Saves the whole screen as <QE_SCREENSHOT_DIR>\<name>.png through the host's
// ImageMagick, for a person to look at; does nothing when the variable is unset.
void SaveScreenshot(const std::wstring& name);

// When QE_SCREENSHOT_DIR is set: shows `windows` without activating them,
// lets them paint, and saves the screen as SaveScreenshot does. Does
// nothing otherwise.
void ShowForScreenshot(std::initializer_list<HWND> windows, const std::wstring& name);
