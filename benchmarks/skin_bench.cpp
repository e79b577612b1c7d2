// What one redraw of the main window's layered face costs, against pushing
// an already composed frame of the same size: a hover change, a whole new
// composition from the parts kept ready (a change of state that touches the
// whole face), and the first frame of a face (a new frame and the window's
// new region, as after a DPI change once its art is loaded). Not a test: run
// it by hand (see the README) and read the ratios.
#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "LayeredSkin.h"
#include "SkinDraw.h"
#include "SkinImage.h"
#include "Wnd.h"
#include "skin_ids.h"

namespace {
using Clock = std::chrono::steady_clock;

class BenchWnd : public CWnd {};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The plain push: a frame composed once, handed to UpdateLayeredWindow.
struct ComposedFrame {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  SIZE size{};

  ComposedFrame(const SkinImage& face) : size{face.Width(), face.Height()} {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB};
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    Gdiplus::Bitmap target(size.cx, size.cy, size.cx * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
    Gdiplus::Graphics g(&target);
    DrawWholeImage(g, face.Get(), 0, 0, size.cx, size.cy);
  }
  ~ComposedFrame() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Push(HWND hwnd) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    POINT dst{rc.left, rc.top}, src{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    HDC screen = GetDC(nullptr);
    UpdateLayeredWindow(hwnd, screen, &dst, &size, dc, &src, 0, &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
  }
};
}  // namespace

int main() {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  {
    SkinImage face, close, minimise, home, pay, service, forum;
    LoadPngResource(IDP_MAIN_FACE, face);
    LoadPngResource(IDP_MAIN_CLOSE, close);
    LoadPngResource(IDP_MAIN_MINIMIZE, minimise);
    LoadPngResource(IDP_LINK_HOME, home);
    LoadPngResource(IDP_LINK_PAY, pay);
    LoadPngResource(IDP_LINK_SERVICE, service);
    LoadPngResource(IDP_LINK_FORUM, forum);
    if (!face) {
      std::fprintf(stderr, "no main face in the resources\n");
      return 1;
    }
    std::vector<SkinButton> buttons{{RECT{904, 110, 933, 139}, 0, &minimise}, {RECT{942, 123, 971, 152}, 0, &close},
                                    {RECT{322, 156, 432, 196}, 0, &home},     {RECT{636, 156, 746, 196}, 0, &pay},
                                    {RECT{432, 156, 542, 196}, 0, &service},  {RECT{757, 156, 867, 196}, 0, &forum}};
    BenchWnd wnd;
    wnd.CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW,
                 CWnd::RegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr), L"bench", WS_POPUP, 20,
                 20, face.Width(), face.Height(), nullptr, nullptr);
    ShowWindow(wnd.m_hWnd, SW_SHOWNOACTIVATE);

    ComposedFrame frame(face);
    LayeredSkin skin;
    skin.Update(wnd.m_hWnd, face, buttons);  // the face is composed once, here

    const int rounds = 7, perRound = 30;
    std::vector<double> plain, kit, whole, fresh;
    int hover = 0;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = Clock::now();
      for (int i = 0; i < perRound; ++i) frame.Push(wnd.m_hWnd);
      auto t1 = Clock::now();
      for (int i = 0; i < perRound; ++i) {
        // a hover moving from button to button, as the mouse does
        for (auto& b : buttons) b.state = 0;
        buttons[hover++ % buttons.size()].state = 1;
        UpdateLayeredSkin(wnd.m_hWnd, skin, face, buttons);
      }
      auto t2 = Clock::now();
      for (int i = 0; i < perRound; ++i) {
        // every pixel of the face composed again from the parts kept ready
        skin.Invalidate();
        UpdateLayeredSkin(wnd.m_hWnd, skin, face, buttons);
      }
      auto t3 = Clock::now();
      for (int i = 0; i < perRound; ++i) {
        // a face the window has not had: a new frame, the region made and set
        LayeredSkin first;
        first.Update(wnd.m_hWnd, face, buttons);
      }
      auto t4 = Clock::now();
      plain.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / perRound);
      kit.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count() / perRound);
      whole.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count() / perRound);
      fresh.push_back(std::chrono::duration<double, std::milli>(t4 - t3).count() / perRound);
    }
    const double p = Median(plain), k = Median(kit), w = Median(whole), f = Median(fresh);
    std::printf("face %ldx%ld, %d rounds of %d, median per call\n", skin.Size().cx, skin.Size().cy, rounds, perRound);
    std::printf("UpdateLayeredWindow of a composed frame: %8.3f ms (baseline)\n", p);
    std::printf("UpdateLayeredSkin, hover change:         %8.3f ms  ratio %.2f\n", k, k / p);
    std::printf("full recomposition of the face:          %8.3f ms  ratio %.2f\n", w, w / p);
    std::printf("first frame of a face (new frame, region): %6.3f ms  ratio %.2f\n", f, f / p);
    wnd.DestroyWindow();
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
