#include "SettingsLayout.h"

#include <algorithm>

#include "Dpi.h"
#include "WindowScale.h"

namespace {
// A text box of the body: 200 x 20 from its top-left corner.
RECT TextBox(int x, int y) { return RECT{x, y, x + 200, y + 20}; }
}  // namespace

SettingsLayout LayOutSettings(int dpi) {
  const int w = kSettingsSize96.cx;
  const int h = kSettingsSize96.cy;
  auto edges = [dpi](const RECT& r) { return ScaleRectToDpi(r, dpi); };
  // Art-backed boxes keep the exact size of their scaled cells.
  auto box = [dpi](const RECT& r) { return ScaleBoxToDpi(r, dpi); };

  SettingsLayout l;
  l.dpi = dpi;
  l.size = ScaleSizeToDpi(kSettingsSize96, dpi);
  l.caption = edges({0, 0, w, 30});
  l.close = box({w - 25, 12, w - 15, 22});
  // The OK strip's cells (60 x 21) are smaller than its 70 x 24 rectangle.
  l.ok = box({w - 200, h - 35, w - 130, h - 11});
  l.cancel = box({w - 120, h - 35, w - 50, h - 11});
  l.exit = box({42, 67, 54, 79});
  l.tray = box({42, 87, 54, 99});
  l.autoStart = box({42, 137, 54, 149});

  // The frame image (340 x 188): the caption in two pieces, the side edges
  // stretched down and the bottom edge stretched across.
  const SettingsLayout::Slice frame96[] = {
      {{0, 0, 150, 33}, {0, 0, w - 190, 33}},
      {{150, 0, 340, 33}, {w - 190, 0, w, 33}},
      {{0, 33, 2, 43}, {0, 33, 2, 33 + h - 2}},
      {{338, 33, 340, 43}, {w - 2, 33, w, 33 + h - 32}},
      {{2, 186, 3, 188}, {2, h - 2, w, h}},
  };
  for (size_t i = 0; i < l.frame.size(); ++i) l.frame[i] = {edges(frame96[i].from), edges(frame96[i].to)};
  l.body = edges({2, 33, w - 1, h - 2});

  l.title = POINT{ScaleToDpi(30, dpi), ScaleToDpi(5, dpi)};
  l.closeHeading = edges(TextBox(40, 44));
  l.exitLabel = edges(TextBox(60, 64));
  l.trayLabel = edges(TextBox(60, 84));
  l.startHeading = edges(TextBox(40, 115));
  l.autoStartLabel = edges(TextBox(60, 134));
  l.fallbackDrop = ScaleToDpi(2, dpi);
  l.separatorFrom = POINT{ScaleToDpi(10, dpi), ScaleToDpi(108, dpi)};
  l.separatorTo = POINT{ScaleToDpi(w - 10, dpi), ScaleToDpi(108, dpi)};
  // Whole pixels only: a line of 1.5 pixels would blur.
  l.separatorWidth = std::max(1, dpi / kBaseDpi);
  return l;
}
