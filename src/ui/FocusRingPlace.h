#pragma once

#include <windows.h>

#include <algorithm>

#include "Dpi.h"

// Where the focus ring of a skinned item goes: a little outside the item,
// so that a small box or icon stays whole inside it, but never outside the
// window's client area (`client`).
inline RECT FocusRingAround(const RECT& item, int dpi, SIZE client) {
  const int margin = ScaleToDpi(3, dpi);
  return RECT{std::max(0L, item.left - margin), std::max(0L, item.top - margin),
              std::min<LONG>(client.cx, item.right + margin), std::min<LONG>(client.cy, item.bottom + margin)};
}
