#include "SkinPreload.h"

#include <map>
#include <utility>

#include "SkinImage.h"

namespace {
// Decoding PNGs through GDI+ needs far less than a program's default stack.
constexpr SIZE_T kWorkerStackBytes = 512 * 1024;

struct Preload {
  std::vector<UINT> ids;
  std::function<int()> dpiOf;
  int dpi = 0;  // written by the worker, read after it ended
  std::map<UINT, SkinImage> images;
};

// Touched by the worker only between its start and its end; by the thread
// that started it only after waiting for that end.
Preload* g_preload = nullptr;
HANDLE g_worker = nullptr;

DWORD WINAPI DecodeAll(void* param) {
  auto* preload = static_cast<Preload*>(param);
  preload->dpi = preload->dpiOf();
  for (UINT id : preload->ids) {
    SkinImage image;
    if (DecodePngResource(id, image, preload->dpi)) preload->images.emplace(id, std::move(image));
  }
  return 0;
}

void WaitForWorker() {
  if (!g_worker) return;
  WaitForSingleObject(g_worker, INFINITE);
  CloseHandle(g_worker);
  g_worker = nullptr;
}
}  // namespace

void StartSkinPreload(std::vector<UINT> ids, std::function<int()> dpiOfFirstWindow) {
  StopSkinPreload();
  g_preload = new Preload{std::move(ids), std::move(dpiOfFirstWindow)};
  g_worker = CreateThread(nullptr, kWorkerStackBytes, &DecodeAll, g_preload, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!g_worker) StopSkinPreload();  // decoded when asked for, as without a preload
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
