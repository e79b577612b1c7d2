// The baseline of startup_bench: a program of our own that does nothing but
// open a layered window with the client's main face (the same PNG from the
// same resources, at its size, centred), show it and wait to be closed.
#include <windows.h>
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

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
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
      if (window.CreateEx(0, windowClass, L"BareFace", WS_POPUP, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                          (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr) &&
          layered.Update(window.m_hWnd, face, std::span<const SkinButton>())) {
        ShowWindow(window.m_hWnd, SW_SHOW);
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
