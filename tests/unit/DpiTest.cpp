/*
 * Checks the DPI helpers: how lengths, rectangles and sizes scale from the 96-DPI design, how a
 * scale is cut down so the main window fits the work area, which art set serves a DPI, and how
 * image strips scale one cell at a time. The last two tests load every skin through GDI+ and draw
 * a resampled strip onto a canvas. They check the loaded sizes and that neighbouring cells do not
 * bleed into each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Dpi.h"
#include "GdiplusTest.h"
#include "SkinDraw.h"
#include "SkinImage.h"
#include "SkinTable.h"
#include "skin_ids.h"

// Each value is scaled by dpi / 96 and rounded half away from zero. For example, 25 at 144 is
// 37.5, which becomes 38. -5 at 144 is -7.5, which becomes -8. 722 at 120 is 902.5, which becomes
// 903.
TEST(Dpi, LengthsScaleLikeMulDivRoundingHalfAway) {
  struct Case {
    int value, dpi, expected;
  } cases[] = {
      {1132, 96, 1132}, {1132, 120, 1415}, {1132, 144, 1698}, {1132, 192, 2264},
      {722, 120, 903},  {722, 144, 1083},  {25, 144, 38},     {25, 120, 31},
      {-5, 144, -8},    {0, 192, 0},       {30, 288, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.dpi);
    EXPECT_EQ(ScaleToDpi(c.value, c.dpi), c.expected);
  }
  // Each edge is scaled on its own rather than by width and height. The bottom 619 at 144 is
  // 928.5, which rounds to 929.
  const RECT r = ScaleRectToDpi(RECT{274, 205, 928, 619}, 144);
  EXPECT_EQ(r.left, 411);
  EXPECT_EQ(r.top, 308);
  EXPECT_EQ(r.right, 1392);
  EXPECT_EQ(r.bottom, 929);
}

// FitDpi lowers the requested DPI until the scaled main size fits the work area, and never goes
// below 96. For 144 in 1920x1040, 139 would give a height of 722 * 139 / 96 = 1045 > 1040, so the
// result is 138.
TEST(Dpi, FitTakesTheLargestScaleThatFitsButNeverLessThanOne) {
  const SIZE main{1132, 722};
  struct Case {
    int dpi;
    SIZE work;
    int expected;
  } cases[] = {
      {96, {1920, 1040}, 96},    // nothing to fit
      {144, {2560, 1400}, 144},  // room enough
      {192, {3840, 2120}, 192},
      {144, {1920, 1040}, 138},  // 1080p at 150 %: 722 * 138 / 96 = 1038
      {192, {1920, 1040}, 138},
      {144, {1024, 700}, 96},    // too small even for 1x: stays 1x
      {120, {1415, 903}, 120},   // exactly fits
      {120, {1414, 903}, 119},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " in " << c.work.cx << "x" << c.work.cy);
    const int fit = FitDpi(c.dpi, main, c.work);
    EXPECT_EQ(fit, c.expected);
    // These checks apply only above 96, because the floor of 96 may not fit at all, as in the
    // 1024x700 case. When the scale was cut down, one DPI more must overflow the area, which shows
    // it is the largest that fits.
    if (fit > 96) {
      const SIZE s = ScaleSizeToDpi(main, fit);
      EXPECT_LE(s.cx, c.work.cx);
      EXPECT_LE(s.cy, c.work.cy);
      const SIZE next = ScaleSizeToDpi(main, fit + 1);
      if (fit < c.dpi) {
        EXPECT_TRUE(next.cx > c.work.cx || next.cy > c.work.cy);
      }
    }
  }
}

// A DPI up to 96 uses the base art, up to 144 the 150 % set, and anything above that the 200 %
// set, even 288. SkinResourceId offsets the base id by the set's IDP_SET_ value, and the 96 set
// keeps the plain id.
TEST(Dpi, ArtComesFromTheNearestSetAtOrAbove) {
  struct Case {
    int dpi, set;
    UINT id;
  } cases[] = {
      {72, 96, IDP_MAIN_FACE},           {96, 96, IDP_MAIN_FACE},
      {97, 144, IDP_SET_150 + IDP_MAIN_FACE}, {120, 144, IDP_SET_150 + IDP_MAIN_FACE},
      {144, 144, IDP_SET_150 + IDP_MAIN_FACE}, {168, 192, IDP_SET_200 + IDP_MAIN_FACE},
      {192, 192, IDP_SET_200 + IDP_MAIN_FACE}, {288, 192, IDP_SET_200 + IDP_MAIN_FACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(ArtSetForDpi(c.dpi), c.set);
    EXPECT_EQ(SkinResourceId(IDP_MAIN_FACE, ArtSetForDpi(c.dpi)), c.id);
  }
}

TEST(Dpi, StripsScaleCellByCell) {
  // Three 25-pixel cells at 150 %: 38 each, not 75 * 1.5 = 113.
  EXPECT_EQ(ScaledSkinSize(IDP_GAME_CLOSE, SIZE{75, 25}, 144).cx, 114);
  EXPECT_EQ(ScaledSkinSize(IDP_GAME_CLOSE, SIZE{75, 25}, 144).cy, 38);
  // The expected 9 * 28 implies nine 22-pixel cells: each becomes 27.5 at 120, which rounds to 28,
  // and the nine are then stacked.
  EXPECT_EQ(ScaledSkinSize(IDP_GAME_TRIAL, SIZE{136, 198}, 120).cy, 9 * 28);
  EXPECT_EQ(ScaledSkinSize(IDP_MAIN_FACE, SIZE{1132, 722}, 192).cx, 2264);
  // An id not in the skin table is scaled as one whole image: 20 at 144 is 30.
  EXPECT_EQ(ScaledSkinSize(9999, SIZE{10, 20}, 144).cy, 30);
}

class DpiSkinTest : public GdiplusTest {};

// 240 lies above the largest art set, so those skins must be resampled to reach their scaled size.
// A failed load returns false and leaves the image testing false.
TEST_F(DpiSkinTest, EverySkinLoadsAtItsScaledSizeAtAnyDpi) {
  for (int dpi : {96, 120, 144, 192, 240}) {
    for (const SkinInfo& skin : SkinTable()) {
      SCOPED_TRACE(testing::Message() << skin.id << " at " << dpi);
      SkinImage image;
      ASSERT_TRUE(LoadPngResource(skin.id, image, dpi));
      const SIZE expected = ScaledSkinSize(skin.id, SIZE{skin.width, skin.height}, dpi);
      EXPECT_EQ(image.Width(), expected.cx);
      EXPECT_EQ(image.Height(), expected.cy);
    }
  }
  SkinImage missing;
  EXPECT_FALSE(LoadPngResource(9999, missing, 144));
  EXPECT_FALSE(missing);
}

TEST_F(DpiSkinTest, AResampledStripKeepsEachCellApart) {
  // The option box: cell 0 unticked, cell 1 ticked. At 125 % the unticked
  // cell must not pick up the tick from its neighbour.
  for (int dpi : {120, 168}) {
    SCOPED_TRACE(dpi);
    SkinImage box;
    ASSERT_TRUE(LoadPngResource(IDP_OPTION_BOX, box, dpi));
    const int cell = box.Width() / 2;
    DibCanvas canvas(box.Width(), box.Height());
    {
      Gdiplus::Graphics g(canvas.Dc());
      DrawWholeImage(g, box.Get(), 0, 0, box.Width(), box.Height());
    }
    const int mid = box.Height() / 2;
    // The mask keeps only the three colour bytes, so the top byte of the pixel plays no part in
    // the comparison.
    EXPECT_NE(canvas.Pixel(cell + cell / 2, mid) & 0xFFFFFF, canvas.Pixel(cell / 2, mid) & 0xFFFFFF);
    // The last column of the unticked cell looks like its first, not like the ticked cell.
    // (Scaled down from a larger set the two edges may differ by the resampler's
    // rounding, a few levels; the ticked cell's navy edge is over a hundred away.)
    const auto apart = [](DWORD a, DWORD b) {
      // The result is the largest difference over the three low colour channels of the two pixels.
      int most = 0;
      for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
      return most;
    };
    EXPECT_LE(apart(canvas.Pixel(cell - 1, mid), canvas.Pixel(0, mid)), 16);
    EXPECT_GE(apart(canvas.Pixel(cell - 1, mid), canvas.Pixel(cell, mid)), 64);
  }
}
