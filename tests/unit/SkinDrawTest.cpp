/*
 * Tests the skin drawing functions by rendering into DibCanvas bitmaps and reading pixels back.
 * SolidStrip builds synthetic strips with one solid colour per cell, so the colour at a pixel
 * shows which source cell, and which part of it, was drawn. The kPaper background shows where
 * nothing was drawn. The synthetic tests pin down how DrawStateCell cuts a cell when the cell
 * count is unknown (0, cut by rectangle size) or known (cell centred). The last two tests run
 * every multi-cell skin in SkinTable: each state cell must match the same region of the whole
 * image, and hover and pressed cells must differ visibly from normal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "GdiplusTest.h"
#include "SkinButton.h"
#include "SkinDraw.h"
#include "SkinImage.h"
#include "SkinTable.h"
#include "skin_ids.h"

namespace {
class SkinDrawTest : public GdiplusTest {};

// Only three colours exist, so SolidStrip can make at most three cells.
constexpr std::uint32_t kCellColours[] = {0xFFE03020, 0xFF20C040, 0xFF3050F0};
constexpr std::uint32_t kPaper = 0xFF808080;

// A strip of solid cells of cw x ch, one colour per cell.
std::unique_ptr<Gdiplus::Bitmap> SolidStrip(int cells, int cw, int ch, Strip strip) {
  // For example, 3 cells of 12x8 give 36x8 horizontally or 12x24 vertically.
  const int w = strip == Strip::Horizontal ? cw * cells : cw;
  const int h = strip == Strip::Vertical ? ch * cells : ch;
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int cell = strip == Strip::Horizontal ? x / cw : y / ch;
      bitmap->SetPixel(x, y, Gdiplus::Color(kCellColours[cell]));
    }
  }
  return bitmap;
}

// The Graphics lives only for this call, so it is released before the caller reads the canvas.
// cells = 0 selects cutting by rectangle size.
void Draw(DibCanvas& canvas, Gdiplus::Image* image, const RECT& rect, int state, Strip strip, int cells = 0) {
  Gdiplus::Graphics g(canvas.Dc());
  DrawStateCell(g, image, rect, state, strip, cells);
}
}  // namespace

TEST_F(SkinDrawTest, StateCellOfVerticalAndHorizontalStrips) {
  struct Case {
    Strip strip;
    int state;
  };
  const Case cases[] = {{Strip::Vertical, 0},   {Strip::Vertical, 1},   {Strip::Vertical, 2},
                        {Strip::Horizontal, 0}, {Strip::Horizontal, 1}, {Strip::Horizontal, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.strip == Strip::Vertical ? "vertical" : "horizontal") << " state "
                                    << c.state);
    auto strip = SolidStrip(3, 12, 8, c.strip);
    DibCanvas canvas(40, 30, kPaper);
    // The rectangle is 12x8, exactly one cell. Right and bottom are exclusive, so 21 and 17 are
    // the last pixels inside, and 22 and 18 are the first outside.
    const RECT rect{10, 10, 22, 18};
    Draw(canvas, strip.get(), rect, c.state, c.strip);
    for (POINT p : {POINT{10, 10}, POINT{21, 10}, POINT{10, 17}, POINT{21, 17}, POINT{15, 13}}) {
      EXPECT_TRUE(NearColour(canvas.Pixel(p.x, p.y), kCellColours[c.state]))
          << p.x << "," << p.y << " " << std::hex << canvas.Pixel(p.x, p.y);
    }
    // Nothing outside the rectangle.
    for (POINT p : {POINT{9, 13}, POINT{22, 13}, POINT{15, 9}, POINT{15, 18}}) {
      EXPECT_EQ(canvas.Pixel(p.x, p.y), kPaper) << p.x << "," << p.y;
    }
  }
}

TEST_F(SkinDrawTest, RectangleLargerThanCellsCutsByRectangleSize) {
  // Cells of 10 x 6 drawn into 12 x 8: the source cell is 12 x 8 too, so
  // state 1 starts two rows into the second cell and state 0 reaches into it.
  auto strip = SolidStrip(2, 10, 6, Strip::Vertical);
  DibCanvas canvas(20, 20, kPaper);
  const RECT rect{2, 2, 14, 10};
  Draw(canvas, strip.get(), rect, 0, Strip::Vertical);
  EXPECT_TRUE(NearColour(canvas.Pixel(3, 3), kCellColours[0]));
  // In source rows 0–7, rows 6 and 7 belong to the second cell. Canvas row 8 is source row 6.
  EXPECT_TRUE(NearColour(canvas.Pixel(3, 8), kCellColours[1])) << std::hex << canvas.Pixel(3, 8);

  DibCanvas hover(20, 20, kPaper);
  Draw(hover, strip.get(), rect, 1, Strip::Vertical);
  // State 1 starts at source row 8, which is row 2 of the second cell, so its top pixel is colour
  // 1.
  EXPECT_TRUE(NearColour(hover.Pixel(3, 3), kCellColours[1])) << std::hex << hover.Pixel(3, 3);
}

TEST_F(SkinDrawTest, RectangleLargerThanCellsWithKnownCellCountShowsOnlyThatCell) {
  auto strip = SolidStrip(2, 10, 6, Strip::Vertical);
  for (int state : {0, 1}) {
    SCOPED_TRACE(state);
    DibCanvas canvas(20, 20, kPaper);
    const RECT rect{2, 2, 14, 10};  // 12 x 8: the 10 x 6 cell stands centred at (3, 3)
    // With 2 cells known, the 10x6 cell is offset by (12-10)/2 = 1 and (8-6)/2 = 1, covering
    // canvas 3..12 by 3..8. Pixels such as (2,2) and (13,9) stay paper.
    Draw(canvas, strip.get(), rect, state, Strip::Vertical, 2);
    for (POINT p : {POINT{3, 3}, POINT{12, 3}, POINT{3, 8}, POINT{12, 8}}) {
      EXPECT_TRUE(NearColour(canvas.Pixel(p.x, p.y), kCellColours[state])) << p.x << "," << p.y;
    }
    for (POINT p : {POINT{2, 2}, POINT{13, 9}, POINT{7, 9}}) {
      EXPECT_EQ(canvas.Pixel(p.x, p.y), kPaper) << p.x << "," << p.y;
    }
  }
  DibCanvas beyond(20, 20, kPaper);
  // State 2 lies beyond the two known cells, so nothing is drawn.
  Draw(beyond, strip.get(), RECT{2, 2, 14, 10}, 2, Strip::Vertical, 2);
  EXPECT_EQ(beyond.Pixel(7, 5), kPaper);
}

TEST_F(SkinDrawTest, NullImageDrawsNothing) {
  DibCanvas canvas(20, 20, kPaper);
  {
    Gdiplus::Graphics g(canvas.Dc());
    DrawWholeImage(g, nullptr, 0, 0, 20, 20);
    DrawStateCell(g, nullptr, RECT{0, 0, 20, 20}, 1, Strip::Vertical);
    SkinImage missing;
    // The id is not among the resources, so the load fails and missing stays empty. DrawButton
    // must then skip the button.
    LoadPngResource(9999, missing);
    SkinButton button{RECT{0, 0, 20, 20}, 1, &missing};
    DrawButton(g, button);
  }
  // Sampling every fifth pixel covers the 20x20 canvas in a 4x4 grid.
  for (int y = 0; y < 20; y += 5) {
    for (int x = 0; x < 20; x += 5) EXPECT_EQ(canvas.Pixel(x, y), kPaper);
  }
}

TEST_F(SkinDrawTest, EverySkinStripShowsEachStateCellUnchanged) {
  for (const SkinInfo& skin : SkinTable()) {
    // Single-cell skins have no states to cut.
    if (skin.cells < 2) continue;
    SCOPED_TRACE(skin.id);
    SkinImage image;
    ASSERT_TRUE(LoadPngResource(skin.id, image));
    DibCanvas whole(skin.width, skin.height, kPaper);
    {
      Gdiplus::Graphics g(whole.Dc());
      DrawWholeImage(g, image.Get(), 0, 0, skin.width, skin.height);
    }
    // For example, a vertical strip 90 high with 3 cells gives ch = 30, and state 2 is compared
    // with rows 60–89 of the whole image.
    const int cw = skin.strip == Strip::Horizontal ? skin.width / skin.cells : skin.width;
    const int ch = skin.strip == Strip::Vertical ? skin.height / skin.cells : skin.height;
    for (int state = 0; state < skin.cells; ++state) {
      DibCanvas cell(cw, ch, kPaper);
      Draw(cell, image.Get(), RECT{0, 0, cw, ch}, state, skin.strip);
      const int ox = skin.strip == Strip::Horizontal ? state * cw : 0;
      const int oy = skin.strip == Strip::Vertical ? state * ch : 0;
      int mismatches = 0;
      for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
          // A tolerance of 3 per channel allows for small resampling differences while still
          // catching a shifted or scaled cell.
          if (!NearColour(cell.Pixel(x, y), whole.Pixel(ox + x, oy + y), 3)) ++mismatches;
        }
      }
      EXPECT_EQ(mismatches, 0) << "state " << state;
    }
  }
}

TEST_F(SkinDrawTest, HoverAndPressedCellsLookDifferentFromNormal) {
  for (const SkinInfo& skin : SkinTable()) {
    // These two skins are excluded from the visibility rule.
    if (skin.cells < 2 || skin.id == IDP_GAME_SPINNER || skin.id == IDP_GAME_TRIAL) continue;
    SCOPED_TRACE(skin.id);
    SkinImage image;
    ASSERT_TRUE(LoadPngResource(skin.id, image));
    const int cw = skin.strip == Strip::Horizontal ? skin.width / skin.cells : skin.width;
    const int ch = skin.strip == Strip::Vertical ? skin.height / skin.cells : skin.height;
    std::vector<std::unique_ptr<DibCanvas>> cells;
    for (int state = 0; state < skin.cells; ++state) {
      cells.push_back(std::make_unique<DibCanvas>(cw, ch, kPaper));
      Draw(*cells.back(), image.Get(), RECT{0, 0, cw, ch}, state, skin.strip);
    }
    for (int state = 1; state < skin.cells; ++state) {
      int differing = 0;
      for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
          if (!NearColour(cells[0]->Pixel(x, y), cells[state]->Pixel(x, y), 24)) ++differing;
        }
      }
      // A clearly visible change: at least a tenth of the cell.
      EXPECT_GE(differing * 10, cw * ch) << "state " << state;
    }
  }
}
