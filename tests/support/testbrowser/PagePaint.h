#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "PageLayout.h"

// Where a clickable run was drawn.
struct HitBox {
  RECT rect;
  HtmlNodePtr node;
};

// Draws the page: its title in a bar, then its lines wrapped to the width,
// links blue and underlined, buttons and inputs boxed. Returns the boxes
// of the clickable runs.
std::vector<HitBox> PaintPage(HDC dc, const RECT& client, const std::wstring& title, const std::wstring& url,
                              const std::vector<LayoutLine>& lines);
