#pragma once

#include <windows.h>

// Where everything of the boss-key dialog stands at a DPI, scaled from its
// 96-DPI design (355 x 169, the size of its face).
struct BossKeyLayout {
  int dpi = 96;
  SIZE size{};
  RECT close{}, ok{};
  RECT field{};  // the hot-key field
  // The prompt's text box; it stands `fallbackDrop` lower when the fallback
  // family is in use.
  RECT prompt{};
  int fallbackDrop = 0;
};

BossKeyLayout LayOutBossKey(int dpi);

inline constexpr SIZE kBossKeySize96{355, 169};
// The field's font, in tenths of a point.
inline constexpr int kBossKeyFieldPoints = 100;
