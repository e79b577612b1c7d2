#pragma once

#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstdint>

// A test suite with GDI+ running, as the application object runs it.
class GdiplusTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 private:
  static ULONG_PTR s_token;
};

// GDI+ and OLE for the test suite: for windows that host a browser.
class GdiplusOleTest : public GdiplusTest {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
};

// A 32-bit top-down DIB selected into a memory DC, whose pixels a test reads.
class DibCanvas {
 public:
  DibCanvas(int width, int height, std::uint32_t fill = 0);
  ~DibCanvas();
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  HDC Dc() const { return m_dc; }
  // 0xAARRGGBB as stored (premultiplied where GDI+ wrote alpha).
  std::uint32_t Pixel(int x, int y) const;
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  int m_width;
  int m_height;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  std::uint32_t* m_bits = nullptr;
};

// True when two 0xAARRGGBB colours differ by at most `tolerance` per channel.
bool NearColour(std::uint32_t a, std::uint32_t b, int tolerance = 2);
