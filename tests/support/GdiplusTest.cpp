/*
 * Starts GDI+ once per test suite, with OLE on top of it for the derived suite, and stops them in
 * reverse order. It also gives tests a 32-bit DIB to draw into through a memory DC, and a
 * per-channel colour comparison.
 */
#include "GdiplusTest.h"

#include <ole2.h>

#include <algorithm>
#include <cstdlib>

ULONG_PTR GdiplusTest::s_token = 0;

void GdiplusTest::SetUpTestSuite() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&s_token, &input, nullptr);
}

void GdiplusTest::TearDownTestSuite() {
  // Shuts down only when a token was set, and clears it so that a second teardown does nothing.
  if (s_token) Gdiplus::GdiplusShutdown(s_token);
  s_token = 0;
}

void GdiplusOleTest::SetUpTestSuite() {
  GdiplusTest::SetUpTestSuite();
  OleInitialize(nullptr);
}

void GdiplusOleTest::TearDownTestSuite() {
  // OLE stops before GDI+, the reverse of the start order.
  OleUninitialize();
  GdiplusTest::TearDownTestSuite();
}

DibCanvas::DibCanvas(int width, int height, std::uint32_t fill) : m_width(width), m_height(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height makes the DIB top-down, so row y starts at index y * width.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_dc = CreateCompatibleDC(nullptr);
  m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  m_bits = static_cast<std::uint32_t*>(bits);
  m_old = SelectObject(m_dc, m_bitmap);
  std::fill(m_bits, m_bits + static_cast<size_t>(width) * height, fill);
}

DibCanvas::~DibCanvas() {
  SelectObject(m_dc, m_old);
  DeleteObject(m_bitmap);
  DeleteDC(m_dc);
}

std::uint32_t DibCanvas::Pixel(int x, int y) const {
  // Flushes batched GDI drawing into the bits before reading; with width 10, pixel (3, 2) is index
  // 23.
  GdiFlush();
  return m_bits[static_cast<size_t>(y) * m_width + x];
}

bool NearColour(std::uint32_t a, std::uint32_t b, int tolerance) {
  // All four bytes are checked, alpha included: 0xFF102030 against 0xFF122131 differs by 2, 1, 2
  // and 0, so it passes at tolerance 2.
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}
