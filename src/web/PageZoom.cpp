/*
 * Turns a layout DPI into the browser engine's optical-zoom percent and sends it to a browser
 * control.
 */
#include "PageZoom.h"

#include <docobj.h>

int OpticalZoomPercent(int dpi) {
  if (dpi <= 0) return 100;
  // MulDiv rounds the ratio: 144 DPI gives 150 percent, 120 DPI gives 125.
  const int percent = MulDiv(100, dpi, 96);
  return percent < 10 ? 10 : percent > 1000 ? 1000 : percent;
}

HRESULT SetOpticalZoom(IWebBrowser2* browser, int dpi) {
  if (!browser) return E_POINTER;
  VARIANT zoom;
  VariantInit(&zoom);
  zoom.vt = VT_I4;
  zoom.lVal = OpticalZoomPercent(dpi);
  return browser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &zoom, nullptr);
}
