#include "SkinPreload.h"

#include <map>
#include <utility>

#include "SkinImage.h"
#include "WorkerThread.h"

namespace {
struct Preload {
  std::vector<UINT> ids;
  std::function<int()> dpiOf;
  int dpi = 0;  // written by the worker, read after it ended
  std::map<UINT, SkinImage> images;
};

// Touched by the worker only between its start and its end; by the thread
// that started it only after waiting for that end.
Preload* g_preload = nullptr;

WorkerThread& Worker() {
  static WorkerThread worker;
  return worker;
}

void DecodeAll(Preload* preload) {
  preload->dpi = preload->dpiOf();
  for (UINT id : preload->ids) {
    SkinImage image;
    if (DecodePngResource(id, image, preload->dpi)) preload->images.emplace(id, std::move(image));
  }
}

// The decoding takes no stop request: a few images, and the caller needs
// them all.
void WaitForWorker() { Worker().Stop(); }
}  // namespace

void StartSkinPreload(std::vector<UINT> ids, std::function<int()> dpiOfFirstWindow) {
  StopSkinPreload();
  g_preload = new Preload{std::move(ids), std::move(dpiOfFirstWindow)};
  Preload* preload = g_preload;
  if (!Worker().Start([preload](const StopRequest&) { DecodeAll(preload); })) {
    StopSkinPreload();  // decoded when asked for, as without a preload
  }
}

void StopSkinPreload() {
  WaitForWorker();
  delete g_preload;
  g_preload = nullptr;
}

bool TakePreloadedSkin(UINT id, int dpi, SkinImage& out) {
  if (!g_preload) return false;
  WaitForWorker();
  if (g_preload->dpi != dpi) return false;
  const auto found = g_preload->images.find(id);
  if (found == g_preload->images.end()) return false;
  out = std::move(found->second);
  g_preload->images.erase(found);
  return true;
}
