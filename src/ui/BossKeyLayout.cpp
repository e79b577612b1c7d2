#include "BossKeyLayout.h"

#include "Dpi.h"
#include "WindowScale.h"

BossKeyLayout LayOutBossKey(int dpi) {
  const int w = kBossKeySize96.cx;
  BossKeyLayout l;
  l.dpi = dpi;
  l.size = ScaleSizeToDpi(kBossKeySize96, dpi);
  // Art-backed boxes keep the exact size of their scaled cells.
  l.close = ScaleBoxToDpi({w - 11, 0, w, 11}, dpi);
  l.ok = ScaleBoxToDpi({w - 116, 73, w - 56, 94}, dpi);
  l.field = ScaleRectToDpi({134, 72, 225, 94}, dpi);
  l.prompt = ScaleRectToDpi({50, 73, 134, 93}, dpi);
  l.fallbackDrop = ScaleToDpi(1, dpi);
  return l;
}
