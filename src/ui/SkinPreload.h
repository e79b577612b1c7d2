#pragma once

#include <windows.h>

#include <functional>
#include <vector>

class SkinImage;

// The first window's art, decoded on a worker while the start makes the
// window: decoding and making the window each take tens of milliseconds,
// and neither needs the other until the first frame is composed.
//
// One set at a time, from the program's own resources. The worker learns
// the DPI to decode for from `dpiOfFirstWindow` (it asks the display, so
// the main thread does not wait for that either). LoadPngResource(id, out,
// dpi) takes an image from the set when its id and DPI match, waiting for
// the worker if it is still decoding; anything else is decoded as usual,
// so a wrong guess costs time, never a wrong image.
// Neither call may run while GDI+ is not started.
void StartSkinPreload(std::vector<UINT> ids, std::function<int()> dpiOfFirstWindow);

// Waits for the worker and frees the images nobody took. Call it once the
// first window has loaded its art, and before GDI+ shuts down.
void StopSkinPreload();

// Moves the preloaded image of `id` at `dpi` into `out` (waiting for the
// worker first); false when the set has none such.
bool TakePreloadedSkin(UINT id, int dpi, SkinImage& out);
