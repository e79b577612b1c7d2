#include "BareWindow.h"

#include <objbase.h>
#include <gdiplus.h>

#include <span>

#include "LayeredSkin.h"
#include "SkinImage.h"
#include "Wnd.h"
#include "skin_ids.h"

namespace {
class FaceWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
}  // namespace

int RunBareFace(const wchar_t* title, const std::function<void(HWND face)>& afterFirstFrame) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;
  int result = 1;
  {
    SkinImage face;
    FaceWnd window;
    LayeredSkin layered;
    if (LoadPngResource(IDP_MAIN_FACE, face)) {
      const std::wstring windowClass = window.RegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr);
      const int w = face.Width();
      const int h = face.Height();
      if (window.CreateEx(0, windowClass, title, WS_POPUP, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                          (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr) &&
          layered.Update(window.m_hWnd, face, std::span<const SkinButton>())) {
        ShowWindow(window.m_hWnd, SW_SHOW);
        if (afterFirstFrame) afterFirstFrame(window.m_hWnd);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
        result = 0;
      }
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return result;
}
