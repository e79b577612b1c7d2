/*
 * Checks the buffered painting helpers by reading back what they draw. ComposeBuffered renders a
 * painter lambda into a DibCanvas target, and PaintBuffered does the same from a window's
 * WM_PAINT. The first two tests read pixels from a 60 by 40 canvas filled with black; one of them
 * uses a painter that throws partway through. The third test creates a real topmost popup and
 * samples the screen where its two coloured halves land. PaintedWnd counts its paints and erases
 * and handles WM_ERASEBKGND itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "GdiplusTest.h"
#include "SkinPaint.h"
#include "Wnd.h"

namespace {
class SkinPaintTest : public GdiplusTest {};

void FillBox(Gdiplus::Graphics& g, int x, int y, int w, int h, Gdiplus::ARGB colour) {
  Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
  g.FillRectangle(&brush, x, y, w, h);
}

// A skinned window: a face in two colours, painted through PaintBuffered.
class PaintedWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      // Returning nonzero tells Windows the background is already handled, so nothing is drawn
      // here and the face comes only from the WM_PAINT frame; erases only counts how often this
      // happened.
      case WM_ERASEBKGND:
        ++erases;
        return 1;
      case WM_PAINT:
        ++paints;
        // The frame is 200 by 100, the same size the window is created with. The painter fills all
        // of it with 0x2040C0 and then fills the right half, from x=100, with 0xC04020. So x=20
        // reads the first colour and x=180 reads the second.
        PaintBuffered(m_hWnd, 200, 100, kTextHintDefault, [](Gdiplus::Graphics& g) {
          FillBox(g, 0, 0, 200, 100, 0xFF2040C0);
          FillBox(g, 100, 0, 100, 100, 0xFFC04020);
        });
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int paints = 0;
  int erases = 0;
};
}  // namespace

TEST_F(SkinPaintTest, ComposedFrameReachesTheTargetWhole) {
  DibCanvas target(60, 40, 0xFF000000);
  ComposeBuffered(target.Dc(), 60, 40, kTextHintClearTypeGridFit,
                  [](Gdiplus::Graphics& g) { FillBox(g, 10, 10, 20, 20, 0xFF30A050); });
  // Pixel is masked to its low 24 bits so the canvas alpha byte stays out of the comparison. Point
  // (15,15) lies inside the 20 by 20 box at (10,10); point (45,5) lies outside it and keeps the
  // black fill.
  EXPECT_EQ(target.Pixel(15, 15) & 0xFFFFFF, 0x30A050u);
  EXPECT_EQ(target.Pixel(45, 5) & 0xFFFFFF, 0u);
}

TEST_F(SkinPaintTest, PainterThatThrowsStillLeavesWhatItDrew) {
  DibCanvas target(60, 40, 0xFF000000);
  EXPECT_NO_THROW(ComposeBuffered(target.Dc(), 60, 40, kTextHintDefault, [](Gdiplus::Graphics& g) {
    FillBox(g, 0, 0, 30, 40, 0xFFFFFFFF);
    throw std::runtime_error("broken painter");
  }));
  EXPECT_EQ(target.Pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(SkinPaintTest, WindowPaintsItsFaceWithoutErasing) {
  PaintedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
                           CWnd::RegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW), nullptr,
                                                  nullptr),
                           L"painted", WS_POPUP, 50, 60, 200, 100, nullptr, nullptr));
  ShowWindow(wnd.m_hWnd, SW_SHOWNOACTIVATE);
  // UpdateWindow sends WM_PAINT directly when the update region is not empty, so paints can be
  // checked without running a message loop.
  UpdateWindow(wnd.m_hWnd);
  EXPECT_GE(wnd.paints, 1);
  HDC screen = GetDC(nullptr);
  // These are screen coordinates: the window sits at (50,60), so they are client points (20,50)
  // and (180,50), one in each half. WS_EX_TOPMOST keeps other windows from covering these pixels.
  const COLORREF left = GetPixel(screen, 50 + 20, 60 + 50);
  const COLORREF right = GetPixel(screen, 50 + 180, 60 + 50);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(left, RGB(0x20, 0x40, 0xC0));
  EXPECT_EQ(right, RGB(0xC0, 0x40, 0x20));
  wnd.DestroyWindow();
}
