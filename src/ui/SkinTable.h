#pragma once

#include <windows.h>

#include <span>

#include "SkinDraw.h"

// One PNG skin of the client as the windows use it.
struct SkinInfo {
  UINT id;
  int width;
  int height;
  int cells;    // 1 for a whole image
  Strip strip;  // how the cells run (meaningless for one cell)
  const wchar_t* role;
};

// Every PNG skin, by id.
std::span<const SkinInfo> SkinTable();
// The skin `id`, or null when the table has none.
const SkinInfo* FindSkinInfo(UINT id);
