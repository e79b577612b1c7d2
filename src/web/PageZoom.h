#pragma once

#include <windows.h>
#include <exdisp.h>

// A page drawn for 96 DPI fills an area laid out at another DPI when the
// engine zooms it by that DPI's ratio. The engine, told the host is
// DPI-aware, zooms by the display's DPI, which is not the area's where the
// area was fitted to a smaller work area.

// 100 x dpi / 96, rounded, within the engine's range of 10 to 1000 percent.
int OpticalZoomPercent(int dpi);

// Sets the browser's optical zoom for an area at `dpi`. Needs a loaded
// document; the engine keeps the zoom for that document only, so it is set
// again at each top-level document completion.
HRESULT SetOpticalZoom(IWebBrowser2* browser, int dpi);
