#pragma once

#include <windows.h>

#include <array>

// Where everything of the settings dialog stands at a DPI, scaled from its
// 96-DPI design (340 x 200).
struct SettingsLayout {
  // One piece of the frame image: the part `from` of the image (scaled to
  // the same DPI) stretched over `to`.
  struct Slice {
    RECT from, to;
  };

  int dpi = 96;
  SIZE size{};
  RECT caption{};  // the drag strip
  RECT close{}, ok{}, cancel{};
  RECT exit{}, tray{}, autoStart{};  // the option boxes, which answer clicks
  std::array<Slice, 5> frame{};
  RECT body{};  // filled below the caption
  POINT title{};
  // Text boxes: the heading of the close choice, its two options, the
  // heading of the start choice, its option. The option labels stand
  // `fallbackDrop` lower when the fallback family is in use.
  RECT closeHeading{}, exitLabel{}, trayLabel{}, startHeading{}, autoStartLabel{};
  int fallbackDrop = 0;
  POINT separatorFrom{}, separatorTo{};
  int separatorWidth = 1;
};

SettingsLayout LayOutSettings(int dpi);

// The dialog's size at 96 DPI.
inline constexpr SIZE kSettingsSize96{340, 200};
